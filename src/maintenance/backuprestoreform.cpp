/*
 * Offers backup and restore of the shop's database on one page. backUp() makes the archive on a
 * worker and turns the outcome into a message; restore() leads one archive through inspection,
 * room checks, extraction and a version question to Restore::Apply, and then closes the program's
 * window. Both take their starting folder from backupTarget(), which reads the saved setting
 * afresh. Until Apply is called, a restore can be left without the current data having been
 * replaced.
 */
#include "maintenance/backuprestoreform.h"

#include "common/appvalues.h"
#include "common/bidi.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/programfolder.h"
#include "common/settings.h"
#include "maintenance/core/backup.h"
#include "maintenance/core/restore.h"
#include "windowservices/backgroundwork.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace EditorParts;

namespace {

const QString kBackupDone = QStringLiteral("پشتيبان‌گيري با موفقيت انجام شد !!!");
const QString kBackupFailed = QStringLiteral("پشتيبان‌گيري انجام نشد !!!");
// The first line of a refused restore's message; restoreReason() supplies the text below it.
const QString kRestoreFailed = QStringLiteral("!!! اطلاعات بدرستي برگردانده نشده است");

// The entry of this shop's archives: the file, or the server's snapshot.
QString archiveEntry() {
  // The name follows the engine this program uses now, not what the chosen archive holds.
  return TConnectionForm::engine() == DbEngine::PostgreSQL ? QStringLiteral("Pelarin.sql") : QStringLiteral("Pelarin.db");
}

// The user's reason for a refused or failed restore.
QString restoreReason(const Restore::Result &result) {
  // Several reasons depend on the engine in use, because the entry name and the place of the data
  // differ between a file and a server.
  switch (result.failure) {
  case Restore::Failure::Missing:
    if (TConnectionForm::engine() == DbEngine::PostgreSQL)
      return QStringLiteral("فایل Pelarin.sql (پشتیبان پایگاه داده روی سرور) در فایل پشتیبان انتخاب شده وجود ندارد.");
    return QStringLiteral("فایل Pelarin.db در فایل پشتیبان انتخاب شده وجود ندارد.");
  // The archive comes from the other kind of engine, so the engine in use here is enough to tell
  // which way the mismatch runs.
  case Restore::Failure::OtherEngine:
    if (TConnectionForm::engine() == DbEngine::PostgreSQL)
      return QStringLiteral("اطلاعات این برنامه روی سرور است و این فایل، پشتیبان یک فایل پایگاه داده است.");
    return QStringLiteral("این فایل، پشتیبان پایگاه داده روی سرور است و اطلاعات این برنامه در فایل پایگاه داده است.");
  case Restore::Failure::InUse:
    return QStringLiteral("ایستگاه یا برنامهٔ دیگری به پایگاه داده روی سرور وصل است. برنامه را در ایستگاه‌های دیگر "
                          "ببندید و دوباره تلاش کنید.") +
           QLatin1Char('\n') + QStringLiteral("اطلاعات روی سرور دست‌نخورده ماند.");
  case Restore::Failure::Server:
    return QStringLiteral("برگرداندن پشتیبان روی سرور انجام نشد (سرور در دسترس نبود یا پشتیبان بار نشد).") +
           QLatin1Char('\n') + QStringLiteral("اطلاعات روی سرور دست‌نخورده ماند.");
  case Restore::Failure::WorkingFolder:
    return QStringLiteral("ساخت پوشه موقت برای استخراج پشتیبان انجام نشد.");
  case Restore::Failure::Replace:
    return QStringLiteral("کپی فایل دیتابیس انجام نشد. ممکن است فایل در حال استفاده باشد.") + QLatin1Char('\n') +
           QStringLiteral("اطلاعات قبلی دست‌نخورده سر جای خود است.");
  case Restore::Failure::Unsafe:
    return QStringLiteral("فایل پشتیبان معتبر نیست یا فایل‌های ناامن دارد.");
  case Restore::Failure::NotDatabase:
    return QStringLiteral("فایل %1 درون پشتیبان پایگاه داده نیست.").arg(archiveEntry());
  // result.object names the part that does not belong; when it is empty, the general text with the
  // entry's name is used. On a server, a line is added saying that the data there was left alone.
  case Restore::Failure::Foreign: {
    const QString reason =
        result.object.isEmpty()
            ? QStringLiteral("فایل %1 درون پشتیبان پایگاه داده این نرم‌افزار نیست.").arg(archiveEntry())
            : QStringLiteral("پایگاه داده درون پشتیبان بخشی دارد که از این نرم‌افزار نیست: ") + TLib::IsolateLtr(result.object);
    if (TConnectionForm::engine() == DbEngine::PostgreSQL)
      return reason + QLatin1Char('\n') + QStringLiteral("اطلاعات روی سرور دست‌نخورده ماند.");
    return reason;
  }
  case Restore::Failure::Corrupt:
    return QStringLiteral("پایگاه داده درون پشتیبان آسیب دیده است.");
  case Restore::Failure::NoSpace:
    return QStringLiteral("فضای کافی برای جایگزینی پایگاه داده وجود ندارد.");
  case Restore::Failure::SafetyBackup:
    return QStringLiteral("پشتیبان‌گیری از اطلاعات فعلی انجام نشد؛ چیزی تغییر نکرد.");
  // Failures without a text of their own show what the restore step reported. restore() builds
  // NoSpace and WorkingFolder results with an empty text, so those two need their cases above.
  default:
    return result.text;
  }
}

// Shows the date in the Shamsi calendar and the time on a 24-hour clock, such as 21:05. An archive
// without a valid date gets the word for unknown, so the questions and messages can still be
// built.
QString takenText(const Restore::Candidate &candidate) {
  if (!candidate.taken.isValid())
    return QStringLiteral("نامعلوم");
  return TLib::IsolateLtr(TLib::ZvMiladyToShamsiStr(candidate.taken)) + QStringLiteral(" ساعت ") +
         TLib::IsolateLtr(candidate.taken.toString(QStringLiteral("HH:mm")));
}

// For display only; file operations must go on using the plain path.
QString shownPath(const QString &path) { return TLib::IsolateLtr(QDir::toNativeSeparators(path)); }

} // namespace

TBackUpRestoreForm::TBackUpRestoreForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BackUpRestoreForm"));
  setWindowTitle(QStringLiteral("پشتيبان‌گيری"));
  setLayoutDirection(Qt::RightToLeft);

  m_backUp = addCommand(this, "aBackup", QStringLiteral("گرفتن پشتيبان"));
  connect(m_backUp, &QAction::triggered, this, [this] { backUp(); });
  m_restore = addCommand(this, "aRestore", QStringLiteral("برگرداندن پشتيبان"));
  connect(m_restore, &QAction::triggered, this, [this] { restore(); });
  m_back = addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_back, &QAction::triggered, this, [] { TLib::ShowHomePage(); });

  auto *layout = new QVBoxLayout(this);
  QLabel *info = nullptr;
  layout->addLayout(headingRow(this, QStringLiteral("پشتيبان‌گيری"), &info));

  auto *backupGroup = new QGroupBox(QStringLiteral("گرفتن پشتيبان"), this);
  backupGroup->setObjectName(QStringLiteral("BackUpGroup"));
  auto *backupLayout = new QVBoxLayout(backupGroup);
  auto *explanation = new QLabel(
      QStringLiteral("از همه اطلاعات نرم‌افزار یک فایل پشتیبان در پوشه زیر ساخته می‌شود (پوشه BackUp کنار "
                     "برنامه، یا پوشه‌ای که انتخاب کنید، مثلا روی حافظه USB). نام فایل تاریخ و ساعت "
                     "پشتیبان‌گیری را دارد."),
      backupGroup);
  explanation->setObjectName(QStringLiteral("BackUpLabel"));
  explanation->setWordWrap(true);
  backupLayout->addWidget(explanation);
  if (TConnectionForm::engine() == DbEngine::PostgreSQL) {
    auto *server = new QLabel(
        QStringLiteral("اطلاعات این برنامه روی سرور است:") + QLatin1Char('\n') +
            TLib::IsolateLtr(TConnectionForm::serverAddress().display()) + QLatin1Char('\n') +
            QStringLiteral("پشتیبان، تصویری یکپارچه از پایگاه داده سرور است، حتی وقتی ایستگاه‌های دیگر کار می‌کنند."),
        backupGroup);
    server->setObjectName(QStringLiteral("ServerLabel"));
    server->setWordWrap(true);
    backupLayout->addWidget(server);
  }
  m_chooseFolder = addCommand(this, "aChooseFolder", QStringLiteral("انتخاب پوشه…"));
  connect(m_chooseFolder, &QAction::triggered, this, &TBackUpRestoreForm::chooseFolder);
  m_programFolder = addCommand(this, "aProgramFolder", QStringLiteral("پوشه برنامه"));
  connect(m_programFolder, &QAction::triggered, this, &TBackUpRestoreForm::useProgramFolder);
  auto *folderRow = new QHBoxLayout;
  auto *folderLabel = new QLabel(QStringLiteral("پوشه پشتیبان :"), backupGroup);
  m_folder = new QLineEdit(backupGroup);
  m_folder->setObjectName(QStringLiteral("BackupFolderEdit"));
  // The folder is changed only through the two commands beside it, which save the setting and then
  // refresh this text. Typed text would not reach the setting.
  m_folder->setReadOnly(true);
  m_folder->setLayoutDirection(Qt::LeftToRight); // a path reads left to right
  folderLabel->setBuddy(m_folder);
  folderRow->addWidget(folderLabel);
  folderRow->addWidget(m_folder, 1);
  folderRow->addWidget(commandButton(backupGroup, m_chooseFolder));
  folderRow->addWidget(commandButton(backupGroup, m_programFolder));
  backupLayout->addLayout(folderRow);
  // Writes into m_folder, so it has to follow the creation of that box.
  showFolder();
  auto *backupRow = new QHBoxLayout;
  backupRow->addWidget(commandButton(backupGroup, m_backUp));
  backupRow->addStretch();
  backupLayout->addLayout(backupRow);
  layout->addWidget(backupGroup);

  auto *restoreGroup = new QGroupBox(QStringLiteral("برگرداندن پشتيبان"), this);
  restoreGroup->setObjectName(QStringLiteral("RestoreGroup"));
  auto *restoreLayout = new QVBoxLayout(restoreGroup);
  auto *warning = new QPlainTextEdit(restoreGroup);
  warning->setObjectName(QStringLiteral("WarningMemo"));
  warning->setReadOnly(true);
  warning->setPlainText(QStringLiteral("قبل از برگرداندن پشتيبان از خروج تمامي كاربران از برنامه مطمئن شويد !!!") +
                        QLatin1Char('\n') +
                        QStringLiteral("اين كار تمامي اطلاعات قبلي پايگاه داده‌ها را جايگزين مي‌كند پس دقت كنيد "
                                       ".پس از اتمام كار برنامه بسته ") +
                        QLatin1Char('\n') + QStringLiteral("خواهد شد ."));
  warning->setMaximumHeight(90);
  if (TConnectionForm::engine() == DbEngine::PostgreSQL) {
    warning->appendPlainText(QStringLiteral("روی سرور، برگرداندن پشتیبان تا وقتی ایستگاه دیگری به پایگاه داده وصل است "
                                            "انجام نمی‌شود؛ اطلاعات قبلی روی سرور نگه داشته می‌شود."));
    // The extra server paragraph needs more height than the 90 pixels set above.
    warning->setMaximumHeight(110);
  }
  QPalette red = warning->palette();
  red.setColor(QPalette::Text, QColor(200, 0, 0));
  warning->setPalette(red);
  restoreLayout->addWidget(warning);
  auto *restoreRow = new QHBoxLayout;
  restoreRow->addWidget(commandButton(restoreGroup, m_restore));
  restoreRow->addStretch();
  restoreLayout->addLayout(restoreRow);
  layout->addWidget(restoreGroup);

  layout->addStretch();
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(commandButton(this, m_back));
  bottom->addStretch();
  layout->addLayout(bottom);
}

// An empty setting stands for the backup folder of the program itself. It is worked out at the
// time of the call, so it follows the program when its folder moves.
QString TBackUpRestoreForm::backupTarget() {
  const QString chosen = TLib::GetSetting(QLatin1String(kFolderSetting));
  return chosen.isEmpty() ? Backup::backupFolder(ProgramFolder::path()) : chosen;
}

void TBackUpRestoreForm::showFolder() { m_folder->setText(QDir::toNativeSeparators(backupTarget())); }

void TBackUpRestoreForm::chooseFolder() {
  const QString folder =
      Seams::getExistingDirectory(this, QStringLiteral("پوشه پشتیبان"), backupTarget());
  // Cancelling the folder dialog keeps the earlier choice.
  if (folder.isEmpty())
    return;
  // The program's own folder is the default, not a choice to remember.
  const bool own = QDir(folder) == QDir(Backup::backupFolder(ProgramFolder::path()));
  // Saving an empty string for the default keeps backupTarget() computing it, where a stored path
  // would go on pointing to the old place after a move.
  TLib::SaveSetting(QLatin1String(kFolderSetting), own ? QString() : QDir::cleanPath(folder));
  showFolder();
}

void TBackUpRestoreForm::useProgramFolder() {
  TLib::SaveSetting(QLatin1String(kFolderSetting), QString());
  showFolder();
}

// Returns true only when the archive was made. The other outcomes end in one error message and
// false.
bool TBackUpRestoreForm::backUp() {
  const QString target = backupTarget();
  // Compared as QDir objects and not as strings, so a different spelling such as a trailing slash
  // does not make the default look like a chosen folder.
  const bool own = QDir(target) == QDir(Backup::backupFolder(ProgramFolder::path()));
  // A chosen folder that is not there (the USB stick taken out) is not made anew.
  if (!own && !QFileInfo(target).isDir()) {
    TLib::Message(kBackupFailed + QLatin1Char('\n') + QStringLiteral("پوشه پشتیبان در دسترس نیست: ") +
                      shownPath(target),
                  ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  Backup::Options options;
  // The default folder is passed as an empty target, with the program folder given separately.
  // That also keeps it out of the check above, so a default folder that does not exist yet is no
  // reason to refuse.
  options.targetFolder = own ? QString() : target;
  const QString programFolder = ProgramFolder::path();
  // The worker writes this local through a reference, and it is read right after the call, so the
  // work must have ended when RunInBackground returns.
  Backup::Result result;
  // The snapshot reads the database through its own connection: it may run on the worker.
  TLib::RunInBackground(this, QStringLiteral("پشتیبان‌گیری از اطلاعات…"), false,
                        [&](TLib::BackgroundProgress &) {
                          // An exception is turned into an ordinary outcome here, so it does not
                          // leave the worker's function and its text reaches the user through the
                          // message at the end.
                          try {
                            result = Backup::MakeDatabaseBackup(programFolder, options);
                          } catch (const std::exception &error) {
                            result.outcome = Backup::Outcome::ArchiveFailed;
                            result.errorText = QString::fromUtf8(error.what());
                          }
                        });
  switch (result.outcome) {
  case Backup::Outcome::Done:
    TLib::Message(kBackupDone + QLatin1Char('\n') + shownPath(result.archivePath), ZvMsgType::Information,
                  ZvMsgButton::Ok);
    return true;
  case Backup::Outcome::DatabaseMissing:
    TLib::Message(QStringLiteral("فایل دیتابیس برای پشتیبان‌گیری پیدا نشد !!!"), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case Backup::Outcome::CopyFailed:
    TLib::Message(QStringLiteral("کپی فایل دیتابیس انجام نشد !!!"), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case Backup::Outcome::DatabaseDamaged:
    TLib::Message(kBackupFailed + QLatin1Char('\n') + QStringLiteral("پایگاه داده آسیب دیده است: ") +
                      result.errorText,
                  ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case Backup::Outcome::ArchiveFailed:
    // Leaves the switch for the general message below, which also carries the text of a caught
    // exception.
    break;
  }
  TLib::Message(kBackupFailed + QLatin1Char('\n') + result.errorText, ZvMsgType::Error, ZvMsgButton::Ok);
  return false;
}

// The checks run from cheap to costly, and the user can step out at the questions on the way. True
// is returned only after Apply has succeeded; a cancelled dialog ends quietly, while a failure is
// explained through refuse().
bool TBackUpRestoreForm::restore() {
  if (!TLib::Message(QStringLiteral("این عملیات بسته به حجم اطلاعات ممکن است بسیار زمان‌بر باشد. به عملیات ادامه "
                                    "می‌دهید؟"),
                     ZvMsgType::Information, ZvMsgButton::YesNo))
    return false;
  const QString programFolder = ProgramFolder::path();
  const QString archive = Seams::getOpenFileName(this, QStringLiteral("برگرداندن پشتيبان"), backupTarget(),
                                                 QStringLiteral("Zip files (*.zip)"));
  if (archive.isEmpty())
    return false;
  // The dialog's filter narrows the list but does not settle the name that comes back, so the name
  // is tested again before the archive is opened.
  if (!Restore::IsZipName(archive)) {
    TLib::Message(QStringLiteral("فایل انتخاب شده یک فایل پشتیبان معتبر (zip) نیست."), ZvMsgType::Error,
                  ZvMsgButton::Ok);
    return false;
  }
  // Returns false so that a failing step can report and leave restore() in one statement.
  auto refuse = [](const Restore::Result &result) {
    TLib::Message(kRestoreFailed + QLatin1Char('\n') + restoreReason(result), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  };

  // What the archive holds decides the room needed: the database's real size.
  Restore::Candidate candidate;
  // One result is carried through the steps, and a later step runs only while it is ok. The
  // message therefore gives the first failure.
  Restore::Result result = Restore::Inspect(archive, &candidate);
  if (result.ok())
    result = Restore::SuitsShop(candidate, programFolder);
  if (!result.ok())
    return refuse(result);
  // The archive's own date, before anything is replaced.
  if (!TLib::Message(QStringLiteral("اطلاعات امروز با پشتیبان ") + takenText(candidate) +
                         QStringLiteral(" جایگزین شود؟") + QLatin1Char('\n') + shownPath(archive),
                     ZvMsgType::Confirmation, ZvMsgButton::YesNo))
    return false;
  // Extracted inside the program folder (the archive may lie on a read-only stick),
  // unless the user names another place when that disk has no room.
  QString target = Restore::WorkArea(programFolder);
  // Created ahead of the loop, because the room checks ask about this very path.
  QDir().mkpath(target);
  // Asks for another place until one has enough room or the user cancels. Each new choice is
  // tested in the same way, so a second disk that is too small brings the question up again.
  while (!Restore::RoomToExtract(candidate, target)) {
    // A negative value is no usable amount of free space, so the restore ends here and the user is
    // not asked for folder after folder.
    if (Restore::FreeSpace(target) < 0)
      return refuse({Restore::Failure::NoSpace, QString()});
    TLib::Message(QStringLiteral("فضای کافی برای برگرداندن پشتیبان وجود ندارد، محلی را برای ادامه عملیات مشخص کنید."),
                  ZvMsgType::Error, ZvMsgButton::Ok);
    target = Seams::getExistingDirectory(this, QStringLiteral("برگرداندن پشتيبان"), target);
    if (target.isEmpty())
      return false;
  }
  // A second, separate check: extraction needs room in target, which may be on another disk, while
  // the database itself has to fit where the program keeps it.
  if (!Restore::RoomToPlace(candidate, target, programFolder))
    return refuse({Restore::Failure::NoSpace, QString()});

  // Named after the archive and the time of day, so that two attempts normally get different
  // folders.
  const QString work = QDir(target).filePath(Restore::WorkingFolderName(archive, Clock::now().time()));
  TLib::ShowPleaseWait();
  // A folder that already has content is refused. Old files would mix with the extracted ones, and
  // the recursive removal later would delete them as well.
  if (!QDir().mkpath(work) || !QDir(work).isEmpty()) {
    TLib::HidePleaseWait();
    return refuse({Restore::Failure::WorkingFolder, QString()});
  }
  // Apply fills this in; for a server dump, the closing message shows it as the name under which
  // the earlier data is kept.
  QString safety;
  // Hidden before the worker starts, because RunInBackground brings its own progress dialog.
  TLib::HidePleaseWait();
  // Extracting and checking a large archive takes a while: on the worker, with
  // its own connection to the extracted file. Replacing the database (which
  // closes and reopens the program's connection) stays on this thread.
  TLib::RunInBackground(this, QStringLiteral("بررسی فایل پشتیبان…"), false,
                        [&](TLib::BackgroundProgress &) { result = Restore::Extract(&candidate, work); });
  TLib::ShowPleaseWait();
  if (result.ok()) {
    const QString current = Restore::CurrentVersion(programFolder);
    bool go = true;
    // A different version is a question, not a refusal. The texts are compared only for equality,
    // so an archive with 1.2 asks both where the program has 1.1 and where it has 1.3.
    if (candidate.dbVersion != current) {
      // The wait notice must not cover the question. It returns only on yes, since the no path
      // leaves without reaching the hide call further down.
      TLib::HidePleaseWait();
      go = TLib::Message(QStringLiteral("نسخه پایگاه داده این پشتیبان (%1) با نسخه فعلی (%2) یکسان نیست.")
                                 .arg(candidate.dbVersion, current) +
                             QLatin1Char('\n') + QStringLiteral("تاریخ پشتیبان: ") + takenText(candidate) +
                             QLatin1Char('\n') + QStringLiteral("به عملیات ادامه می‌دهید؟"),
                         ZvMsgType::Confirmation, ZvMsgButton::YesNo);
      if (go)
        TLib::ShowPleaseWait();
    }
    if (!go) {
      // This path returns before the common cleanup, so it removes the extracted files itself.
      // rmdir takes away only an empty folder, so a work area that still holds something else
      // stays.
      QDir(work).removeRecursively();
      QDir().rmdir(Restore::WorkArea(programFolder));
      return false;
    }
    // A server loads the snapshot for a while: on the worker, behind the progress dialog.
    const Restore::LongPart onWorker = [this](const std::function<void(const Restore::PartProgress &)> &part) {
      // Apply runs with the wait notice showing, so the notice makes way for the progress dialog
      // and comes back afterwards, as the code after Apply expects to hide it.
      TLib::HidePleaseWait();
      TLib::RunInBackground(this, QStringLiteral("برگرداندن پشتیبان روی سرور…"), false,
                            [&](TLib::BackgroundProgress &shown) {
                              // Connects the two progress interfaces: the part reports done and
                              // total, and both go unchanged to the dialog.
                              part([&shown](qint64 done, qint64 total) { shown.report(done, total); });
                            });
      TLib::ShowPleaseWait();
    };
    // Called on this thread. Only the part that Apply hands to onWorker moves to the worker, and
    // this thread waits for it in RunInBackground.
    result = Restore::Apply(candidate, programFolder, &safety, onWorker);
  }
  TLib::HidePleaseWait();
  // Runs before the result is examined, so the extracted copy of the shop's data is removed after
  // a failure as well as after success.
  QDir(work).removeRecursively();
  QDir().rmdir(Restore::WorkArea(programFolder));
  if (!result.ok())
    return refuse(result);

  // The line about the earlier data appears only for a server dump; with a database file, the
  // message ends at the version.
  TLib::Message(QStringLiteral("عملیات برگرداندن پشتیبان با موفقیت به پایان رسید.") + QLatin1Char('\n') +
                    QStringLiteral("تاریخ پشتیبان: ") + takenText(candidate) + QStringLiteral("، نسخه پایگاه داده: ") +
                    candidate.dbVersion +
                    (candidate.serverDump ? QLatin1Char('\n') + QStringLiteral("اطلاعات پیشین روی سرور به نام ") +
                                                TLib::IsolateLtr(safety) + QStringLiteral(" نگه داشته شد.")
                                          : QString()),
                ZvMsgType::Information, ZvMsgButton::Ok);
  // Changed on the success path only and before the close is queued; a cancelled or refused
  // restore leaves the flag as it was.
  AskBackupOnExit = false;
  // After the message has gone: the program ends with the restored database.
  if (QWidget *top = window())
    QTimer::singleShot(0, top, &QWidget::close);
  // The close was queued with a zero timer, so it runs once control is back in the event loop, and
  // the caller still gets this value while the page exists.
  return true;
}
