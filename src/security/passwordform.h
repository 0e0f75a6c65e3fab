// Change of the signed-in user's own password (the user PasswordUserId).
#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;

class TPasswordForm : public QDialog {
  Q_OBJECT
public:
  explicit TPasswordForm(QWidget *parent = nullptr);

  QLineEdit *oldPasswordEdit() const { return m_old; }
  QLineEdit *newPasswordEdit() const { return m_new; }
  QLineEdit *repeatPasswordEdit() const { return m_repeat; }

  // The password must be renewed before the user may work (just after his
  // sign-in): the old password is the one he signed in with, and a note says why.
  void renewAfterSignIn(const QString &oldPassword);

public slots:
  // The "ذخیره" command: true when the new password was stored (the window then closes).
  bool save();

private:
  QLineEdit *m_old;
  QLineEdit *m_new;
  QLineEdit *m_repeat;
  QLabel *m_note;
  QAction *m_save;
  QAction *m_return;
};
