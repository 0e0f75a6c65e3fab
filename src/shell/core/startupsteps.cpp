#include "shell/core/startupsteps.h"

#include "common/appvalues.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/serverchanges.h"
#include "common/errorlog.h"
#include "common/pictures.h"
#include "common/settings.h"
#include "common/programfolder.h"
#include "common/zverror.h"
#include "security/core/signin.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <clocale>
#include <langinfo.h>
#endif

namespace Startup {

void FillVersionTexts() {
  CurrentVersion = ProgramVersionText();
  BuildDate = ProgramBuildDateText();
}

void FirstRunRenames(const QDir &workingFolder) {
  const QList<QPair<QString, QString>> renames{{QStringLiteral("EmptyDB"), QStringLiteral("DB")},
                                               {QStringLiteral("DefaultFiles"), QStringLiteral("Files")}};
  for (const auto &rename : renames) {
    if (workingFolder.exists(rename.first) && !workingFolder.exists(rename.second))
      QDir(workingFolder).rename(rename.first, rename.second);
  }
}

void SettingsStep() {
  FillVersionTexts();
  FirstRunRenames();
}

namespace {
PasswordPrompt s_passwordPrompt;
}

void SetServerPasswordPrompt(PasswordPrompt prompt) { s_passwordPrompt = std::move(prompt); }

void DatabaseStep() {
  TConnectionForm::create();
  const ConnectionSettings settings = ConnectionFile::read(ProgramFolder::path());
  if (settings.engine == DbEngine::SQLite) {
    TConnectionForm::openProgramFolder(ProgramFolder::path());
    return;
  }
  ServerAddress address = settings.server;
  bool typedBefore = false;
  for (;;) {
    try {
      TConnectionForm::openServer(address);
      break;
    } catch (const ZvError &) {
      // Asked again after a wrong password, until the right one or a cancel;
      // any other refusal (unreachable, not a shop's database) ends here.
      if (!(TConnectionForm::needsPassword() || TConnectionForm::passwordRefused()) || !s_passwordPrompt)
        throw;
      const std::optional<QString> typed = s_passwordPrompt(address, typedBefore);
      if (!typed)
        throw ZvError(ZvErrorClass::Abort, QStringLiteral("ورود به سرور پایگاه داده لغو شد."));
      address.password = *typed;
      typedBefore = true;
    }
  }
  ServerChanges::instance()->start(address);
}

void CompanyNameStep() {
  CompanyName = TLib::ReadSetting(QStringLiteral("cFullName"));
}

void LoadingStep() {
  // The first start of an installation makes its own digest of the shipped
  // administrator's initial password. A failure is recorded; the sign-in
  // replaces a clear password all the same.
  try {
    SignIn::DigestClearPasswords();
  } catch (const ZvError &error) {
    ErrorLog::append(ErrorLog::formatLine(error, QString(), QString()));
  }
  try {
    TLib::LoadCompanyLogo();
  } catch (const ZvError &error) {
    // A stored logo that cannot be read must not keep the program from starting
    // (the settings window, where it is replaced, needs a running program).
    if (error.className() != QLatin1String(ZvErrorClass::Picture))
      throw;
    CompanyLogoImage = QImage();
    ErrorLog::append(ErrorLog::formatLine(error, QString(), QString()));
  }
  TodayDate = TLib::ZvMiladyToShamsiStr(Clock::now());
}

const QList<FontPair> &ScreenFontPairs() {
  static const QList<FontPair> pairs{
      {QStringLiteral("B Homa"), QStringLiteral("B Homa.ttf")},
      {QStringLiteral("B Nazanin"), QStringLiteral("B Nazanin.ttf")},
      {QStringLiteral("B Titr"), QStringLiteral("B Titr.ttf")},
      {QStringLiteral("B Mitra"), QStringLiteral("B Mitra.ttf")},
      {QStringLiteral("BNazaninBd"), QStringLiteral("BNazaninBd.ttf")},
      {QStringLiteral("Vazirmatn"), QStringLiteral("Vazirmatn-Regular.ttf")},
      {QStringLiteral("Vazirmatn"), QStringLiteral("Vazirmatn-Bold.ttf")},
  };
  return pairs;
}

FontResult InstallScreenFonts(const QString &fontFolder) {
  const QDir folder(fontFolder);
  if (!folder.exists())
    return FontResult::FolderMissing;
  // The faces known before this run started decide, so both Vazirmatn files are
  // added when the face was not there at all.
  const QStringList known = QFontDatabase::families();
  bool added = false;
  for (const FontPair &pair : ScreenFontPairs()) {
    if (known.contains(pair.face, Qt::CaseInsensitive))
      continue;
    const QString file = folder.filePath(pair.file);
    if (QFileInfo::exists(file) && QFontDatabase::addApplicationFont(file) >= 0)
      added = true;
  }
  return added ? FontResult::Added : FontResult::NothingAdded;
}

QString ScreenFontFolder() {
  return ProgramFolder::filePath(QStringLiteral("Tools/Font"));
}

QString MainWindowCaption() {
  return QStringLiteral("Zoveve Dizoruriz Izezor") + QStringLiteral(" - Ver.") + CurrentVersion +
         QStringLiteral(" - ") + BuildDate;
}

QString TodayPaneText() {
  return QStringLiteral(" امروز : ") + TodayDate;
}

namespace {
#ifdef Q_OS_UNIX
bool isUtf8(const char *codeset) {
  const QString name = QString::fromLatin1(codeset ? codeset : "").toUpper().remove(u'-');
  return name == QLatin1String("UTF8");
}

// The session named no real locale: C, POSIX, or one that is not installed
// (setlocale() then left the process in C).
bool isPlainC(const char *locale) {
  return !locale || qstrcmp(locale, "C") == 0 || qstrcmp(locale, "POSIX") == 0;
}
#endif
} // namespace

void ApplyProcessRegionalSettings() {
#ifdef Q_OS_UNIX
  // QCoreApplication has already applied the session's locale with setlocale().
  if (!isUtf8(nl_langinfo(CODESET)) && isPlainC(setlocale(LC_CTYPE, nullptr)))
    setlocale(LC_CTYPE, "C.UTF-8");
  // The C library's numbers (and the libraries that print with it) use ".".
  setlocale(LC_NUMERIC, "C");
#endif
  // Numbers are shown and read with ASCII digits, "," between thousands and "."
  // as decimal point everywhere (fields, grids, validators, print, workbooks):
  // the Persian locale of Qt would bring Persian digits, "٬" and "٫" into some
  // of them and not others. Texts are Persian through the translations; dates
  // are Solar and formatted by the program.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

RegionalSettings ReadRegionalSettings() {
  RegionalSettings settings;
#ifdef Q_OS_UNIX
  // Qt has no call for the C library's code set.
  const char *codeset = nl_langinfo(CODESET);
  const lconv *numbers = localeconv();
  if (!codeset || !numbers) {
    settings.readable = false;
    return settings;
  }
  settings.codeset = QString::fromLatin1(codeset);
  settings.decimalPoint = QString::fromLatin1(numbers->decimal_point);
#else
  settings.codeset = QStringLiteral("UTF-8");
  settings.decimalPoint = QStringLiteral(".");
#endif
  const QLocale program;
  settings.localeName = program.name();
  // The separator of the locale's short date: the first character that is not a field letter.
  for (QChar c : program.dateFormat(QLocale::ShortFormat)) {
    if (!c.isLetter()) {
      settings.dateSeparator = c;
      break;
    }
  }
  return settings;
}

bool IsRegionCompatible(const RegionalSettings &settings) {
  if (!settings.readable)
    return true;
  const QString codeset = settings.codeset.toUpper().remove(u'-');
  return codeset == QLatin1String("UTF8") && settings.dateSeparator == QLatin1String("/") && settings.decimalPoint == QLatin1String(".");
}

QString RegionalFixScriptPath() {
  return ProgramFolder::filePath(QStringLiteral("Tools/SetPersianRegion.sh"));
}

bool StartRegionalFix() {
  const QString elevate = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
  if (elevate.isEmpty() || !QFileInfo::exists(RegionalFixScriptPath()))
    return false;
  // The script makes the UTF-8 form of the session's locale the system's default.
  QString session;
#ifdef Q_OS_UNIX
  if (const char *ctype = setlocale(LC_CTYPE, nullptr))
    session = QString::fromLatin1(ctype);
#endif
  return QProcess::startDetached(elevate, {QStringLiteral("/bin/sh"), RegionalFixScriptPath(), session},
                                 ProgramFolder::path());
}

bool ShouldAskRegionalFix(bool compatible, const QString &regionalFixAsked, bool scriptExists) {
  return !compatible && regionalFixAsked != QLatin1String("1") && scriptExists;
}

QString RegionalFixQuestion() {
  const QString lineBreak = QStringLiteral("\n");
  return QStringLiteral("تنظیمات منطقه‌ای سیستم با این نرم‌افزار سازگار نیست.") + lineBreak +
         QStringLiteral("(کدگذاری نویسه‌ها یونیکد نیست)") + lineBreak + lineBreak +
         QStringLiteral("آیا تنظیمات منطقه‌ای سیستم به صورت خودکار اصلاح شود؟") + lineBreak +
         QStringLiteral("این کار به دسترسی مدیر و یک بار خروج و ورود دوباره به سیستم نیاز دارد.");
}

QString RegionalFixFailedText() {
  // The file named in the second line is the script this installation ships.
  return QStringLiteral("اجراي فايل اصلاح تنظيمات منطقه‌اي سيستم انجام نشد.") + QStringLiteral("\n") +
         QStringLiteral("لطفاً فايل Tools/SetPersianRegion.sh را با sudo اجرا كنيد.");
}

} // namespace Startup
