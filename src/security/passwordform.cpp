#include "security/passwordform.h"

#include "common/zverror.h"
#include "controls/fieldchecks.h"
#include "security/core/securityvalues.h"
#include "security/core/signin.h"
#include "security/core/users_store.h"
#include "windowservices/editorparts.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The parent owns the box. The name is read as Latin-1, so it should stay plain ASCII.
QLineEdit *maskedBox(QWidget *parent, const char *name) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setEchoMode(QLineEdit::Password);
  edit->setLayoutDirection(Qt::LeftToRight); // passwords are typed left to right
  return edit;
}
} // namespace

TPasswordForm::TPasswordForm(QWidget *parent) : QDialog(parent) {
  EditorParts::setUpDialog(this, QStringLiteral("PasswordForm"), QStringLiteral("تغییر کلمه عبور"));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(EditorParts::headingLabel(this, QStringLiteral("تغییر کلمه عبور")));
  m_note = new QLabel(QStringLiteral("پیش از ادامه کار، کلمه عبور تازه‌ای برای خود برگزینید."), this);
  m_note->setObjectName(QStringLiteral("RenewalLabel"));
  m_note->setWordWrap(true);
  m_note->hide();
  layout->addWidget(m_note);

  auto *form = new QFormLayout;
  m_old = maskedBox(this, "OldPasswordEdit");
  m_new = maskedBox(this, "NewPasswordEdit");
  m_repeat = maskedBox(this, "RepeatPasswordEdit");
  form->addRow(QStringLiteral("كلمه عبور قبلي :"), m_old);
  form->addRow(QStringLiteral("كلمه عبور جديد :"), m_new);
  form->addRow(QStringLiteral("تكرار كلمه عبور :"), m_repeat);
  layout->addLayout(form);

  m_save = EditorParts::addCommand(this, "aSave", QStringLiteral("ذخیره"));
  connect(m_save, &QAction::triggered, this, [this] { save(); });
  m_return = EditorParts::addCommand(this, "aReturn", QStringLiteral("بازگشت"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);
  layout->addLayout(EditorParts::saveReturnRow(this, m_save, m_return));

  // Old, new, repeat: Enter goes on to the next box and saves from the last.
  EditorParts::enterMovesToNextBox(this, m_save);

  // Key preview: typed Persian yeh and keheh become their Arabic forms here too.
  TLib::InstallLetterNormalizer(this);
}

void TPasswordForm::renewAfterSignIn(const QString &oldPassword) {
  m_old->setText(oldPassword);
  m_old->setEnabled(false);
  m_note->show();
  m_new->setFocus();
}

bool TPasswordForm::save() {
  SignIn::PasswordChange result;
  try {
    result = SignIn::ChangePassword(PasswordUserId, m_old->text(), m_new->text(), m_repeat->text());
  } catch (const ZvError &error) {
    TLib::Message(QStringLiteral("!!!امكان ذخيره درست اطلاعات وجود ندارد") + QStringLiteral("\n") +
                      error.message(),
                  ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  }
  switch (result) {
  case SignIn::PasswordChange::WrongOldPassword:
    TLib::Message(QStringLiteral("!!!كلمه عبور وارد شده صحيح نمي‌باشد"), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case SignIn::PasswordChange::Mismatch:
    TLib::Message(QStringLiteral("!!!كلمه عبور جديد با تكرارش مطابقت ندارد"), ZvMsgType::Error,
                  ZvMsgButton::Ok);
    return false;
  case SignIn::PasswordChange::EmptyPassword:
    TLib::Message(QStringLiteral("!!!كلمه عبور جديد نمی‌تواند خالی باشد"), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case SignIn::PasswordChange::SameAsOld:
    TLib::Message(QStringLiteral("!!!كلمه عبور جديد بايد با كلمه عبور قبلي فرق داشته باشد"), ZvMsgType::Error,
                  ZvMsgButton::Ok);
    return false;
  case SignIn::PasswordChange::NotAllowed:
    TLib::Message(UsersStore::AdministratorsOnlyText(), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case SignIn::PasswordChange::Saved:
    break;
  }
  TLib::Message(QStringLiteral("!!!كلمه عبور جديد ذخيره شد"), ZvMsgType::Information, ZvMsgButton::Ok);
  accept();
  return true;
}
