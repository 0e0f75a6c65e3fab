// The permission editor, docked in the main window: the groups (group 0, the
// rights while nobody is signed in, included) and the tree of windows and
// commands with the highlighted group's rights. Enter or a double click on a
// node switches that right; the tree is then read again from the database.
#pragma once

#include "security/core/permissions_store.h"

#include <QSet>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class ZvGrid;

class TPermissionForm : public QWidget {
  Q_OBJECT
public:
  // Item data of the tree's nodes.
  enum Role { KindRole = Qt::UserRole, IdRole, StateRole };

  explicit TPermissionForm(QWidget *parent = nullptr);
  // Leaving the editor: the menu rights again, when the signed-in user's group changed.
  ~TPermissionForm() override;

  ZvGrid *groupGrid() const { return m_groups; }
  QTreeWidget *tree() const { return m_tree; }
  qint64 shownGroup() const { return m_shownGroup; }

public slots:
  // Switches the right of the selected node; a grouping node does nothing.
  void toggleCurrent();
  // Builds the tree again for the group highlighted in the grid.
  void rebuildTree();
  void returnToMenu();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void groupRowChanged();
  QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const PermissionsStore::Node &node);

  ZvGrid *m_groups;
  QTreeWidget *m_tree;
  qint64 m_shownGroup = -1;
  QSet<qint64> m_changedGroups;
};
