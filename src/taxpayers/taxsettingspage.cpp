/*
 * Lets the user edit the memory ID and branch code, and choose or unprotect the signing key. The
 * two codes go through load and save to the settings, while the key goes through StoreKey and
 * UnprotectStoredKey to the program folder as soon as its action is triggered, without waiting for
 * save. After a key change showKey reads the stored key back, so the label and the unprotect
 * action follow what is really stored. A new key also updates TaxKeyUnlock, which keeps the
 * password for the run.
 */
#include "taxpayers/taxsettingspage.h"

#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "common/bidi.h"
#include "common/calendar.h"
#include "common/programfolder.h"
#include "taxpayers/core/taxkeys.h"
#include "taxpayers/core/taxsettings.h"
#include "taxpayers/taxkeyunlock.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Codes read left to right.
ZvEdit *codeEdit(QWidget *parent, const char *name, int maxLength) {
  auto *edit = new ZvEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maxLength);
  edit->setMaximumWidth(160);
  edit->setLayoutDirection(Qt::LeftToRight);
  // AlignAbsolute keeps the text on the physical left, where Qt could otherwise mirror the
  // alignment in a right-to-left window.
  edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  return edit;
}

QString shamsi(const QDateTime &t) {
  // The day is taken in local time: an expiry at 22:00 UTC falls on the next day at +03:30. The
  // conversion leaves the Shamsi date in the same three variables, and a date it refuses gives an
  // empty text.
  const QDate d = t.toLocalTime().date();
  quint16 year = quint16(d.year()), month = quint16(d.month()), day = quint16(d.day());
  return MiladyToShamsi(year, month, day) ? ShamsiDateText(CalendarKind::Shamsi, year, month, day) : QString();
}

const QString kPasswordTitle = QStringLiteral("گذرواژه کلید سامانه مودیان");

} // namespace

TTaxSettingsPage::TTaxSettingsPage(QAction *save, QAction *chooseKey, QAction *unprotectKey, QWidget *parent)
    : QWidget(parent), m_unprotectKey(unprotectKey) {
  setObjectName(QStringLiteral("TaxpayersPage"));
  m_memoryId = codeEdit(this, "TaxMemoryIdEdit", 6);
  // The memory ID is upper case; letters typed in lower case are taken as upper case.
  connect(m_memoryId, &QLineEdit::textEdited, m_memoryId, [this](const QString &text) {
    // setText moves the caret to the end, so its place is kept and put back; without that, a
    // letter typed in the middle would throw the user to the end. setText does not emit
    // textEdited, so this handler does not call itself.
    const int caret = m_memoryId->cursorPosition();
    if (text != text.toUpper()) {
      m_memoryId->setText(text.toUpper());
      m_memoryId->setCursorPosition(caret);
    }
  });
  m_branchCode = codeEdit(this, "TaxBranchCodeEdit", 4);
  // textChanged, unlike textEdited, also fires when load fills the field, so the check runs on
  // stored values too.
  connect(m_branchCode, &QLineEdit::textChanged, m_branchCode, [this] { TLib::NumberEdit(m_branchCode); });

  auto *note = new QLabel(
      QStringLiteral("شناسه یکتای حافظه مالیاتی را از کارپوشه مودی در سامانه مودیان بگیرید. کد شعبه را فقط "
                     "اگر کسب‌وکار شعبه دارد وارد کنید. کد اقتصادی کسب‌وکار (۱۱ یا ۱۴ رقم) در برگه اطلاعات "
                     "فردی است. خالی گذاشتن شناسه حافظه، ارسال به سامانه را خاموش می‌کند."),
      this);
  note->setObjectName(QStringLiteral("TaxpayersNote"));
  note->setWordWrap(true);
  m_problems = new QLabel(this);
  m_problems->setObjectName(QStringLiteral("TaxpayersProblems"));
  m_problems->setWordWrap(true);
  QPalette palette = m_problems->palette();
  palette.setColor(QPalette::WindowText, TLib::FailureColor());
  m_problems->setPalette(palette);

  m_keyState = new QLabel(this);
  m_keyState->setObjectName(QStringLiteral("TaxKeyState"));
  m_keyState->setWordWrap(true);
  auto *keyNote = new QLabel(
      QStringLiteral("کلید خصوصی امضا را به صورت فایل PEM همراه با فایل گواهی آن، یا یک فایل PKCS#12 "
                     "با پسوند p12 یا pfx بدهید. رونوشت آن‌ها در پوشه خصوصی برنامه نگه داشته می‌شود که فقط کاربر "
                     "صاحب برنامه آن را می‌خواند، و در پایگاه داده نوشته نمی‌شود. کلیدی که گذرواژه دارد، "
                     "گذرواژه‌اش یک بار در هر اجرای برنامه پرسیده می‌شود و هیچ جا ذخیره نمی‌شود."),
      this);
  keyNote->setObjectName(QStringLiteral("TaxKeyNote"));
  keyNote->setWordWrap(true);
  // The constructor's parameters hide the methods of the same names, so this-> is needed to call
  // the method and not name the action.
  connect(chooseKey, &QAction::triggered, this, [this] { this->chooseKey(); });
  connect(unprotectKey, &QAction::triggered, this, [this] { this->unprotectKey(); });

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("شناسه یکتای حافظه مالیاتی :"), m_memoryId);
  form->addRow(QStringLiteral("کد شعبه :"), m_branchCode);
  form->addRow(QStringLiteral("کلید و گواهی امضا :"), m_keyState);
  auto *keyButtons = new QHBoxLayout;
  keyButtons->addWidget(EditorParts::commandButton(this, chooseKey));
  keyButtons->addWidget(EditorParts::commandButton(this, unprotectKey));
  keyButtons->addStretch();
  form->addRow(QString(), keyButtons);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(EditorParts::commandButton(this, save));
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(keyNote);
  layout->addWidget(m_problems);
  layout->addStretch();
  layout->addLayout(buttons);
  // The key is shown once here; load fills the two codes and leaves the key label alone.
  showKey();
  // Typing in either field removes the problems of the last save, which may no longer hold.
  for (ZvEdit *edit : {m_memoryId, m_branchCode})
    connect(edit, &QLineEdit::textEdited, m_problems, &QLabel::clear);
}

bool TTaxSettingsPage::load() {
  Taxpayers::TaxSettings values;
  // The values are read into a local first, so after a failed read both fields keep what they
  // showed.
  if (!EditorParts::storeOrRecord([&values] { values = Taxpayers::LoadTaxSettings(); }))
    return false;
  m_memoryId->setText(values.memoryId);
  m_branchCode->setText(values.branchCode);
  return true;
}

bool TTaxSettingsPage::save() {
  QStringList problems;
  // A ZvError is a failure of the database, told apart from the list of problems, which is about
  // what the user typed.
  try {
    problems = Taxpayers::SaveTaxSettings(m_memoryId->text(), m_branchCode->text());
  } catch (const ZvError &) {
    TLib::Message(QStringLiteral("خطا در ذخیره اطلاعات"), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  // Set for an empty list too, so a good save wipes the problems of the one before.
  m_problems->setText(problems.join(QLatin1Char('\n')));
  if (!problems.isEmpty()) {
    TLib::Message(problems.join(QLatin1Char('\n')), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  // SaveTaxSettings trims and upper-cases its own copy, so the field is brought to the form that
  // was stored.
  m_memoryId->setText(m_memoryId->text().trimmed().toUpper());
  TLib::Message(QStringLiteral("اطلاعات ذخیره شد"), ZvMsgType::Information, ZvMsgButton::Ok);
  return true;
}

void TTaxSettingsPage::showKey() {
  // The label and the unprotect action are both set from this one reading, so they cannot
  // disagree.
  const Taxpayers::StoredKey key = Taxpayers::ReadStoredKey(ProgramFolder::path());
  if (!key.stored) {
    m_keyState->setText(QStringLiteral("هنوز انتخاب نشده است."));
  } else {
    QString text = QStringLiteral("گواهی «%1»").arg(TLib::IsolateLtr(key.subject));
    // A certificate without a valid expiry is shown without the "valid until" part.
    if (key.expiry.isValid())
      text += QStringLiteral("، معتبر تا %1").arg(shamsi(key.expiry));
    text += key.protectedByPassword ? QStringLiteral("؛ کلید با گذرواژه نگه داشته می‌شود.")
                                    : QStringLiteral("؛ کلید بدون گذرواژه نگه داشته می‌شود.");
    m_keyState->setText(text);
  }
  // Refused by the rights it stays off whatever this says.
  m_unprotectKey->setEnabled(key.stored && key.protectedByPassword);
}

bool TTaxSettingsPage::chooseKey() {
  const QString keyFile = Seams::getOpenFileName(
      this, QStringLiteral("فایل کلید خصوصی (PEM) یا PKCS#12"), QString(),
      QStringLiteral("کلید یا PKCS#12 (*.pem *.key *.p12 *.pfx);;همه فایل‌ها (*)"));
  if (keyFile.isEmpty())
    return false;
  QString certFile;
  // A PKCS#12 file can carry the certificate along with the key, so certFile stays empty for it. A
  // PEM key needs a second file, looked for first in the folder of the key.
  if (!Taxpayers::IsPkcs12File(keyFile)) {
    certFile = Seams::getOpenFileName(this, QStringLiteral("فایل گواهی امضا (PEM)"), QFileInfo(keyFile).absolutePath(),
                                      QStringLiteral("گواهی (*.pem *.crt *.cer);;همه فایل‌ها (*)"));
    if (certFile.isEmpty())
      return false;
  }
  const QString folder = ProgramFolder::path();
  QByteArray password;
  // The first try uses an empty password, so a key without one is stored with no question asked. A
  // protected key answers NeedsPassword, and the loop asks; a wrong entry answers WrongPassword,
  // and the loop asks again with the other text. Success or a different problem ends the loop, as
  // does a cancel.
  Taxpayers::KeyResult result = Taxpayers::StoreKey(keyFile, certFile, folder, password);
  while (result.problem == Taxpayers::KeyProblem::NeedsPassword || result.problem == Taxpayers::KeyProblem::WrongPassword) {
    const std::optional<QString> typed = Seams::askPassword(
        this, kPasswordTitle,
        result.problem == Taxpayers::KeyProblem::NeedsPassword
            ? QStringLiteral("کلید با گذرواژه محافظت شده است. گذرواژه آن را وارد کنید:")
            : QStringLiteral("گذرواژه نادرست است. دوباره وارد کنید یا انصراف دهید:"));
    if (!typed)
      return false; // nothing changed
    // UTF-8 here as in TaxKeyUnlock::Password, so the bytes remembered below equal those the same
    // password gives when typed there.
    password = typed->toUtf8();
    result = Taxpayers::StoreKey(keyFile, certFile, folder, password);
  }
  // Past the loop a failure is no longer about the password, so its own reason is shown and
  // TaxKeyUnlock keeps its state, since that may still belong to the key in use.
  if (!result.ok()) {
    TLib::Message(QStringLiteral("کلید و گواهی ذخیره نشد: ") + result.persian(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  // The password just typed opens the new key for the rest of this run.
  if (password.isEmpty())
    TaxKeyUnlock::Forget();
  else
    TaxKeyUnlock::Remember(password);
  // Runs after the new key is stored, so the label names the new certificate and the unprotect
  // action fits its protection.
  showKey();
  TLib::Message(QStringLiteral("کلید و گواهی ذخیره شد."), ZvMsgType::Information, ZvMsgButton::Ok);
  return true;
}

bool TTaxSettingsPage::unprotectKey() {
  // The consent comes first: before a yes, no password is asked for and the stored key is not
  // touched.
  if (!TLib::Message(
          QStringLiteral("کلید خصوصی بدون گذرواژه در پوشه خصوصی برنامه نگه داشته شود؟\n"
                         "این کار برای ارسال بدون حضور کسی است (مثلاً با cron یا زمان‌بند سیستم). هر کس بتواند آن پوشه "
                         "را بخواند، می‌تواند به نام این مودی صورتحساب امضا و به سامانه مودیان ارسال کند. "
                         "نسخه‌های پشتیبان و رونوشت‌های آن پوشه را هم مثل خود کلید نگه دارید."),
          ZvMsgType::Confirmation, ZvMsgButton::YesNo))
    return false;
  const QString folder = ProgramFolder::path();
  // Always is used because the user asked for this himself, so a cancel earlier in the run does
  // not keep the box away. None comes back when no key is stored, the box is cancelled or the key
  // itself cannot be used, and then nothing is changed.
  const std::optional<QByteArray> password = TaxKeyUnlock::Password(this, folder, TaxKeyUnlock::Ask::Always);
  if (!password)
    return false;
  // The password goes along because the protected key must be opened before it can be kept without
  // one.
  const Taxpayers::KeyResult result = Taxpayers::UnprotectStoredKey(folder, *password);
  if (!result.ok()) {
    TLib::Message(QStringLiteral("کلید تغییر نکرد: ") + result.persian(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  // Reading the key back turns the unprotect action off once the key has no password. The
  // remembered password needs no Forget here: TaxKeyUnlock::Password returns an empty one for an
  // unprotected key before it looks at what it remembers.
  showKey();
  TLib::Message(QStringLiteral("کلید بدون گذرواژه ذخیره شد."), ZvMsgType::Information, ZvMsgButton::Ok);
  return true;
}
