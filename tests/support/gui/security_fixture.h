// What the users and permission window tests share: the main window on a fresh
// database with the shipped administrator (user 1, group 1) signed in, the
// test seams answering boxes, and small readers of the docked window.
#pragma once

#include "gui/shell_fixture.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "core/testdb.h"
#include "security/core/permissions_store.h"

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

class SecurityWindowTest : public QObject {
  Q_OBJECT

protected:
  // The docked window's object name (empty when nothing is docked).
  static QString docked();
  // Triggers the docked window's (or the main window's) command and lets the
  // deferred deletions of a window change run.
  static void trigger(QWidget *window, const char *action);
  static QAction *mainAction(const char *name);
  // Signs the user in through the sign-in store and dresses the main window.
  static void signIn(const QString &userName, const QString &password);
  // Saves a grab of the window when PELARIN_SCREENSHOT_DIR names a folder.
  static void screenshot(QWidget *window, const QString &fileName);

  QString workFile(const QString &name) const { return m_work.filePath(name); }

private slots:
  void initTestCase();
  void init();
  void cleanup();

private:
  ShellTestSettings m_settings;
  QTemporaryDir m_work;
  std::unique_ptr<TestDb> m_db;
};

namespace PermissionTest {

// The node of the window (or command) in the permission editor's tree; null when absent.
QTreeWidgetItem *findItem(QTreeWidget *tree, PermissionsStore::NodeKind kind, qint64 id);
// The user selects the node and presses Enter in the tree.
void enterOn(QTreeWidget *tree, PermissionsStore::NodeKind kind, qint64 id);

} // namespace PermissionTest
