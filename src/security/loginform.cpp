#include "security/loginform.h"

#include "common/zverror.h"
#include "security/core/securityvalues.h"
#include "security/core/signin.h"
#include "security/passwordform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/mainwindowhost.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TLoginForm::TLoginForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoginForm"));
  setWindowTitle(QStringLiteral("ورود كاربر"));
  // Qt frees the window once its close is accepted.
  setAttribute(Qt::WA_DeleteOnClose);

  auto *outer = new QVBoxLayout(this);
  outer->addStretch(1);

  auto *box = new QFrame(this);
  box->setObjectName(QStringLiteral("LoginPanel"));
  box->setFrameShape(QFrame::StyledPanel);
  box->setFixedWidth(420);
  // Without this the frame would let the parent's background through and the white set in the
  // palette would not be painted.
  box->setAutoFillBackground(true);
  QPalette pal = box->palette();
  pal.setColor(QPalette::Window, Qt::white);
  box->setPalette(pal);
  auto *boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(24, 18, 24, 18);
  boxLayout->setSpacing(12);

  auto *heading = new QLabel(QStringLiteral("ورود كاربران"), box);
  heading->setObjectName(QStringLiteral("HeadingLabel"));
  QFont headingFont = heading->font();
  headingFont.setPointSize(headingFont.pointSize() + 5);
  headingFont.setBold(true);
  heading->setFont(headingFont);
  heading->setAlignment(Qt::AlignCenter);
  boxLayout->addWidget(heading);

  auto *form = new QFormLayout;
  m_userName = new QLineEdit(box);
  m_userName->setObjectName(QStringLiteral("UserNameEdit"));
  m_userName->setLayoutDirection(Qt::LeftToRight); // user names are Latin text
  m_userName->setMaxLength(20);
  m_password = new QLineEdit(box);
  m_password->setObjectName(QStringLiteral("PasswordEdit"));
  m_password->setLayoutDirection(Qt::LeftToRight); // passwords are typed left to right
  m_password->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("نام كاربري :"), m_userName);
  form->addRow(QStringLiteral("كلمه عبور :"), m_password);
  boxLayout->addLayout(form);

  m_login = new QAction(QStringLiteral("ورود"), this);
  m_login->setObjectName(QStringLiteral("aLogin"));
  addAction(m_login);
  connect(m_login, &QAction::triggered, this, [this] { signIn(); });
  auto *loginButton = new QToolButton(box);
  loginButton->setObjectName(QStringLiteral("LoginButton"));
  // The button takes its text and enabled state from the action and triggers it when clicked, so
  // it needs no connection of its own.
  loginButton->setDefaultAction(m_login);
  loginButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  loginButton->setMinimumWidth(120);
  boxLayout->addWidget(loginButton, 0, Qt::AlignHCenter);

  m_message =
      new QLabel(QStringLiteral("برای ورود به برنامه از نام كاربری و رمز عبور معتبر استفاده كنيد ."), box);
  m_message->setObjectName(QStringLiteral("MessageLabel"));
  // The panel is fixed at 420 pixels and its margins take 48, so long messages have to wrap within
  // about 372.
  m_message->setWordWrap(true);
  m_message->setAlignment(Qt::AlignCenter);
  boxLayout->addWidget(m_message);

  outer->addWidget(box, 0, Qt::AlignHCenter);
  // Two parts below against one above: with 300 pixels to spare, about 100 lie over the panel and
  // 200 under it.
  outer->addStretch(2);

  // Enter moves on: from the user name to the password, and from the password to the sign-in.
  EditorParts::enterMovesToNextBox(this, m_login);
}

// Focus is set on showing and not in the constructor, so it also returns to the user name when the
// window is shown again.
void TLoginForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  m_userName->setFocus();
}

bool TLoginForm::signIn() {
  if (!SignIn::SignIn(m_userName->text(), m_password->text())) {
    m_message->setText(QStringLiteral("نام كاربري يا كلمه عبور درست وارد نشده است !!!"));
    m_userName->setFocus();
    return false;
  }
  // A password that must be renewed is renewed before anything else; without
  // a new one the user is signed out again.
  if (PasswordChangeRequired) {
    PasswordUserId = CurrentUserId;
    auto *renewal = new TPasswordForm;
    renewal->renewAfterSignIn(m_password->text());
    TLib::ShowDialog(renewal, true);
    if (PasswordChangeRequired) {
      try {
        SignIn::SignOut();
      } catch (const ZvError &) {
        // Nobody is signed in all the same; the Login rows only mark old sessions.
      }
      m_password->clear();
      m_message->setText(QStringLiteral("برای ورود به برنامه باید کلمه عبور تازه‌ای برگزینید."));
      m_userName->setFocus();
      return false;
    }
  }
  TLib::DressForSignedInUser();
  // Docking the home page frees this window once its command has returned.
  TLib::ShowHomePage();
  return true;
}
