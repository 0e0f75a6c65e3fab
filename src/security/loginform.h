// The sign-in window, docked in the main window while nobody is signed in.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;

class TLoginForm : public QWidget {
  Q_OBJECT
public:
  explicit TLoginForm(QWidget *parent = nullptr);

  QLineEdit *userNameEdit() const { return m_userName; }
  QLineEdit *passwordEdit() const { return m_password; }
  QLabel *messageLabel() const { return m_message; }

public slots:
  // The "ورود" command: true when a user was signed in (the home page is then docked).
  bool signIn();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QLineEdit *m_userName;
  QLineEdit *m_password;
  QLabel *m_message;
  QAction *m_login;
};
