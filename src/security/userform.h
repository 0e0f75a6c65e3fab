// The user list, docked in the main window: users of the chosen group (every
// user when no group is chosen), with new, edit and delete through the user
// editor. Passwords are never read into the list.
#pragma once

#include <QWidget>

class QLabel;
class ZvCombo;
class ZvGrid;

class TUserForm : public QWidget {
  Q_OBJECT
public:
  explicit TUserForm(QWidget *parent = nullptr);

  ZvGrid *grid() const { return m_grid; }
  ZvCombo *groupFilter() const { return m_filter; }

public slots:
  // Reads the users again for the chosen group.
  void loadUsers();
  void newUser();
  void editUser();
  void deleteUser();
  void returnToMenu();

private:
  qint64 filterGroup() const;

  ZvCombo *m_filter;
  QLabel *m_count;
  QLabel *m_info;
  ZvGrid *m_grid;
};
