#include "security/passwordform.h"

#include "common/zverror.h"
#include "controls/fieldchecks.h"
#include "security/core/securityvalues.h"
#include "security/core/signin.h"
#include "windowservices/messagedialog.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit *maskedBox(QWidget *parent, const char *name) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setEchoMode(QLineEdit::Password);
  edit->setLayoutDirection(Qt::LeftToRight); // passwords are typed left to right
  return edit;
}

QPushButton *commandButton(QWidget *parent, QAction *action) {
  auto *button = new QPushButton(action->text(), parent);
  button->setObjectName(action->objectName().mid(1) + QStringLiteral("Button"));
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  QObject::connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
  button->setEnabled(action->isEnabled());
  return button;
}
} // namespace

TPasswordForm::TPasswordForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PasswordForm"));
  setWindowTitle(QStringLiteral("تغییر کلمه عبور"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_DeleteOnClose);

  auto *layout = new QVBoxLayout(this);
  auto *heading = new QLabel(QStringLiteral("تغییر کلمه عبور"), this);
  heading->setObjectName(QStringLiteral("HeadingLabel"));
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  headingFont.setPointSize(headingFont.pointSize() + 3);
  heading->setFont(headingFont);
  layout->addWidget(heading);

  auto *form = new QFormLayout;
  m_old = maskedBox(this, "OldPasswordEdit");
  m_new = maskedBox(this, "NewPasswordEdit");
  m_repeat = maskedBox(this, "RepeatPasswordEdit");
  form->addRow(QStringLiteral("كلمه عبور قبلي :"), m_old);
  form->addRow(QStringLiteral("كلمه عبور جديد :"), m_new);
  form->addRow(QStringLiteral("تكرار كلمه عبور :"), m_repeat);
  layout->addLayout(form);

  m_save = new QAction(QStringLiteral("ذخیره"), this);
  m_save->setObjectName(QStringLiteral("aSave"));
  connect(m_save, &QAction::triggered, this, [this] { save(); });
  m_return = new QAction(QStringLiteral("بازگشت"), this);
  m_return->setObjectName(QStringLiteral("aReturn"));
  connect(m_return, &QAction::triggered, this, &QDialog::reject);
  addAction(m_save);
  addAction(m_return);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton *saveButton = commandButton(this, m_save);
  saveButton->setDefault(true);
  buttons->addWidget(saveButton);
  buttons->addWidget(commandButton(this, m_return));
  layout->addLayout(buttons);

  // Key preview: typed Persian yeh and keheh become their Arabic forms here too.
  TLib::InstallLetterNormalizer(this);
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
    TLib::Message(QStringLiteral("!!!كلمه عبور وارد شده صحيح نمي باشد"), ZvMsgType::Error, ZvMsgButton::Ok);
    return false;
  case SignIn::PasswordChange::Mismatch:
    TLib::Message(QStringLiteral("!!!كلمه عبور جديد با تكرارش مطابقت ندارد"), ZvMsgType::Error,
                  ZvMsgButton::Ok);
    return false;
  case SignIn::PasswordChange::Saved:
    break;
  }
  TLib::Message(QStringLiteral("!!!كلمه عبور جديد ذخيره شد"), ZvMsgType::Information, ZvMsgButton::Ok);
  accept();
  return true;
}
