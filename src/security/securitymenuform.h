// The users-and-security menu, docked in the main window: the user list, the
// group list and the permission editor, each with a line saying what it is for.
#pragma once

#include <QWidget>

class TSecurityMenuForm : public QWidget {
  Q_OBJECT
public:
  explicit TSecurityMenuForm(QWidget *parent = nullptr);

public slots:
  void userList();
  void groupUserList();
  void permission();
  void returnToMenu();
};
