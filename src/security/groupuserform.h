// The user-group list, docked in the main window (group 0 is not shown), with
// new, edit and delete through the group editor. A group that users still
// belong to is not deleted.
#pragma once

#include <QWidget>

class QLabel;
class ZvGrid;

class TGroupUserForm : public QWidget {
  Q_OBJECT
public:
  explicit TGroupUserForm(QWidget *parent = nullptr);

  ZvGrid *grid() const { return m_grid; }

public slots:
  void loadGroups();
  void newGroup();
  void editGroup();
  void deleteGroup();
  void returnToMenu();

private:
  void showCount();

  QLabel *m_count;
  QLabel *m_info;
  ZvGrid *m_grid;
};
