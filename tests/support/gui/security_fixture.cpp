/*
 * Gives each test its own database and main window and takes both down again, while the settings
 * store and work folder last for the whole class. The tests act through the globals MainForm and
 * DockedWindow, which init fills by starting the window and signing in, and which the helpers
 * read. A failed check inside a helper leaves only that helper, so callers continue after it. The
 * permission helpers find a tree node by kind and id and press Enter on it.
 */
#include "gui/security_fixture.h"

#include "common/programfolder.h"
#include "core/testdb.h"
#include "gui/modaldriver.h"
#include "security/core/securityvalues.h"
#include "security/core/signin.h"
#include "security/permissionform.h"
#include "shell/mainform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QTreeWidget>
#include <QtTest>

QString SecurityWindowTest::docked() {
  return DockedWindow ? DockedWindow->objectName() : QString();
}

// A missing command ends the whole run, a disabled one only fails the test.
void SecurityWindowTest::trigger(QWidget *window, const char *action) {
  auto *command = window->findChild<QAction *>(QLatin1String(action));
  if (!command)
    qFatal("no command %s in %s", action, qPrintable(window->objectName()));
  QVERIFY2(command->isEnabled(), action);
  command->trigger();
  // Windows released with deleteLater() are deleted here, so the caller does not find the replaced
  // window still alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QAction *SecurityWindowTest::mainAction(const char *name) {
  // Null when there is no such action; unlike trigger, this leaves the check to the caller.
  return MainForm->findChild<QAction *>(QLatin1String(name));
}

void SecurityWindowTest::signIn(const QString &userName, const QString &password) {
  QVERIFY(SignIn::SignIn(userName, password));
  MainForm->dressForSignedInUser();
  MainForm->showHomePage();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SecurityWindowTest::screenshot(QWidget *window, const QString &fileName) { saveScreenshot(window, fileName); }

void SecurityWindowTest::initTestCase() {
  // Must come before init creates the first main window, which would otherwise start on the user's
  // own settings.
  QVERIFY(m_settings.install());
  QDir::setCurrent(m_work.path()); // Error.log goes here
  Seams::setTestMode(true);
  TLib::InstallMessagePresenter();
  useProgramFontForScreenshots();
}

void SecurityWindowTest::init() {
  // The database and the program folder have to be in place before the main window is constructed
  // and shown.
  m_db = std::make_unique<TestDb>();
  ProgramFolder::setPath(m_db->folder());
  SignIn::ClearCurrentUser();
  Seams::clear();
  MainForm = new TMainForm;
  MainForm->resize(1280, 760);
  MainForm->show();
  // The login window may be docked only after some events have run, hence the wait.
  QVERIFY(waitUntil([] { return docked() == QLatin1String("LoginForm"); }));
  signIn(QStringLiteral("admin"), QStringLiteral("admin"));
  // Also stops init when signIn failed, since its own check returns only from signIn.
  QCOMPARE(docked(), QStringLiteral("MainMenuForm"));
  Seams::clear(); // the start's own notes (no font folder in a test folder)
}

void SecurityWindowTest::cleanup() {
  // Windows go first and the database after them, so that no window outlives the connection it
  // works on.
  destroyMainForm();
  for (QWidget *w : QApplication::topLevelWidgets())
    if (!w->parentWidget())
      delete w;
  m_db.reset();
  ProgramFolder::setPath(QString());
  SignIn::ClearCurrentUser();
}

namespace PermissionTest {

namespace {
// Depth first, the node before its children. Kind and id must both agree: a node with the same id
// but another kind is passed over.
QTreeWidgetItem *findBelow(QTreeWidgetItem *item, PermissionsStore::NodeKind kind, qint64 id) {
  if (item->data(0, TPermissionForm::KindRole).toInt() == int(kind) &&
      item->data(0, TPermissionForm::IdRole).toLongLong() == id)
    return item;
  for (int i = 0; i < item->childCount(); ++i)
    if (QTreeWidgetItem *found = findBelow(item->child(i), kind, id))
      return found;
  return nullptr;
}
} // namespace

QTreeWidgetItem *findItem(QTreeWidget *tree, PermissionsStore::NodeKind kind, qint64 id) {
  // Only the first top-level item and what lies below it are searched; an empty tree gives null.
  return tree->topLevelItemCount() ? findBelow(tree->topLevelItem(0), kind, id) : nullptr;
}

void enterOn(QTreeWidget *tree, PermissionsStore::NodeKind kind, qint64 id) {
  QTreeWidgetItem *item = findItem(tree, kind, id);
  QVERIFY(item);
  tree->setFocus();
  // The node must be current before the key is sent, because Enter acts on the tree's current
  // item.
  tree->setCurrentItem(item);
  QTest::keyClick(tree, Qt::Key_Return);
}

} // namespace PermissionTest
