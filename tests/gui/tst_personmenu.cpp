// The main window's customer commands: "لیست مشتریان" docks the customer list,
// "مشتری جدید" opens the customer editor modally with NewPersonId cleared.
#include "common/appvalues.h"
#include "common/programfolder.h"
#include "core/testdb.h"
#include "customers/core/customervalues.h"
#include "customers/personlistform.h"
#include "gui/modaldriver.h"
#include "gui/shell_fixture.h"
#include "security/core/securityvalues.h"
#include "shell/mainform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QTabWidget>
#include <QtTest>
#include <memory>

// Runs the commands in a real main window. Every test gets a new window on a new database, so the
// docked page and the global values start out the same each time.
class TestPersonMenu : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(m_settings.install());
    m_startFolder = QDir::currentPath();
  }

  // The order matters: test mode comes before anything that could show a message, and the database
  // and both folders are set before the window is built on them. The first docked window may come
  // after show(), hence the wait; clearing last drops the messages of the start.
  void init() {
    Seams::setTestMode(true);
    m_db = std::make_unique<TestDb>();
    ProgramFolder::setPath(m_db->folder());
    QDir::setCurrent(m_db->folder());
    AskBackupOnExit = false;
    CurrentUserId = 0;
    MainForm = new TMainForm;
    MainForm->show();
    QVERIFY(waitUntil([] { return DockedWindow != nullptr; }));
    Seams::clear();
  }

  // The window is destroyed before the database it works on, and the start folder, changed by
  // init(), is restored.
  void cleanup() {
    destroyMainForm();
    m_db.reset();
    ProgramFolder::setPath(QString());
    QDir::setCurrent(m_startFolder);
    Seams::clear();
  }

  void personListDocksTheList() {
    QAction *list = MainForm->findChild<QAction *>("aPersonList");
    list->setEnabled(true); // as the rights of a signed-in group would
    list->trigger();
    QVERIFY(qobject_cast<TPersonListForm *>(DockedWindow));
    auto *page = MainForm->findChild<QTabWidget *>("PageControl");
    QCOMPARE(page->tabText(0), QStringLiteral("مشتریان"));
  }

  void personNewOpensTheEditor() {
    QAction *add = MainForm->findChild<QAction *>("aPersonNew");
    add->setEnabled(true);
    // A leftover number that the command has to clear before the editor appears. Escape then
    // closes the editor without storing, so it stays 0.
    NewPersonId = 9;
    ModalDriver driver;
    QString seen;
    driver.then([&](QWidget *modal) {
      seen = modal->objectName();
      QCOMPARE(NewPersonId, qint64(0));
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    add->trigger();
    QVERIFY(!driver.timedOut());
    QCOMPARE(seen, QStringLiteral("PersonEditForm"));
    QCOMPARE(NewPersonId, qint64(0));
  }

private:
  ShellTestSettings m_settings;
  QString m_startFolder;
  std::unique_ptr<TestDb> m_db;
};

QTEST_MAIN(TestPersonMenu)
#include "tst_personmenu.moc"
