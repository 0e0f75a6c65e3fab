// Change of the signed-in user's own password (the user PasswordUserId).
#pragma once

#include <QDialog>

class QAction;
class QLineEdit;

class TPasswordForm : public QDialog {
  Q_OBJECT
public:
  explicit TPasswordForm(QWidget *parent = nullptr);

  QLineEdit *oldPasswordEdit() const { return m_old; }
  QLineEdit *newPasswordEdit() const { return m_new; }
  QLineEdit *repeatPasswordEdit() const { return m_repeat; }

public slots:
  // The "ذخیره" command: true when the new password was stored (the window then closes).
  bool save();

private:
  QLineEdit *m_old;
  QLineEdit *m_new;
  QLineEdit *m_repeat;
  QAction *m_save;
  QAction *m_return;
};
