// Window rights, action rights and the main window's rights, over the shipped
// rights of the administrators and a few rows of a test group.
#include "common/records.h"
#include "core/testdb.h"
#include "windowservices/editorparts.h"
#include "windowservices/rights.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>
#include <memory>

namespace {
// Checks how rights stored in the database decide whether a window may open and which of its
// actions are enabled. Windows are bare widgets whose object names match Form rows, and their
// actions are children whose names match Action rows. Each action test starts from a known enabled
// state, so a change made by TLib::SecureForm or TLib::SecureMenu can be told from an action left
// alone. One database, filled once in initTestCase, serves every test, so a test that alters it
// has to put it back.
const QStringList kSecuredMainActions{"aPersonList",    "aPersonDoc", "aPersonNew", "aPersonOperation",
                                      "aFactorOutList", "aFactorNew", "aKalaList",  "Users",
                                      "BackUp",         "aSetting"};
// These commands must stay usable whoever is signed in, even after sign-out.
const QStringList kFreeMainActions{"aRemote", "AboutSoftware", "About",
                                   "WebSite", "aSignOut",      "aChangePassword"};

// A window with the named actions, all in the given designed state.
std::unique_ptr<QWidget> windowWith(const QString &name, const QStringList &actions, bool enabled) {
  auto w = std::make_unique<QWidget>();
  w->setObjectName(name);
  for (const QString &a : actions) {
    // Made a child of the window, so findChild can reach it and it is deleted together with the
    // window.
    auto *action = new QAction(a, w.get());
    action->setObjectName(a);
    action->setEnabled(enabled);
  }
  return w;
}

// The action must exist in the window; findChild gives null for an unknown name and the call would
// crash.
bool enabled(QWidget *w, const QString &action) {
  return w->findChild<QAction *>(action)->isEnabled();
}
} // namespace

class TstRights : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void windowRight_data();
  void windowRight();
  void actionRights();
  void refusedActionsStayRefused();
  void secondCopyRefused();
  void mainMenuAdministratorsAndNobody();
  void mainMenuGroupZeroGranted();
  void mainMenuDatabaseErrorIsShown();

private:
  std::unique_ptr<TestDb> m_db;
};

void TstRights::initTestCase() {
  m_db = std::make_unique<TestDb>();
  // Group 5 belongs to the tests alone, and the test rows use ids from 9101 up to stay apart from
  // the shipped ones.
  TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (5, 'فروش')");
  // 9101 securable with rows, 9102 securable without rows, 9103 not securable but with rows.
  TLib::ExecSql("INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort) VALUES "
                "(9101, 'RightsTestForm', 't', 1, 0, 1), (9102, 'NoRightRowForm', 'n', 1, 0, 2), "
                "(9103, 'NotSecurableForm', 'x', 0, 0, 3)");
  // For window 9101, group 5 is refused (Security 0) and group 1 is allowed (1). Window 9103 is
  // refused to group 5 although its Form flag is 0, and 9102 gets no row at all.
  TLib::ExecSql("INSERT INTO SecurityForm (SecurityFormId, FormId, GroupUserId, Security) VALUES "
                "(9101, 9101, 5, 0), (9103, 9103, 5, 0), (9104, 9101, 1, 1)");
  TLib::ExecSql(
      "INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES "
      "(9101, 9101, 'aNew', 'جدید', 1, 0, 1), (9102, 9101, 'aDelete', 'حذف', 1, 0, 2), "
      "(9103, 9101, 'aMissing', 'نیست', 1, 0, 3), (9104, 9101, 'aEdit', 'ویرایش', 1, 0, 4), "
      "(9105, 9103, 'aDelete', 'حذف', 1, 0, 1), (9106, 9101, 'aGroupNode', 'گروه', 0, 0, 5)");
  // Group 5 may use aNew, but not aDelete or aMissing in window 9101, nor aDelete in 9103. The
  // actions aEdit (9104) and aGroupNode (9106) get no row on purpose, to test what a missing right
  // means.
  TLib::ExecSql("INSERT INTO SecurityAction (SecurityActionId, ActionId, GroupUserId, Security) VALUES "
                "(9101, 9101, 5, 1), (9102, 9102, 5, 0), (9103, 9103, 5, 0), (9105, 9105, 5, 0)");
}

void TstRights::init() {
  Seams::setTestMode(true);
  Seams::clear();
}

void TstRights::cleanup() {
  Seams::setTestMode(false);
}

// Only a row with Security 0 for the given group keeps a window shut. With no Form row, no right
// row or no group, the window opens.
void TstRights::windowRight_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("group");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("no Form row") << "UnknownForm"
                               << "5" << true;
  QTest::newRow("refused row") << "RightsTestForm"
                               << "5" << false;
  QTest::newRow("allowed row") << "RightsTestForm"
                               << "1" << true;
  QTest::newRow("no right row for the group") << "NoRightRowForm"
                                              << "5" << true;
  // The Form flag does not matter here: the refusing row still applies. For actions it does
  // matter, as actionRights shows.
  QTest::newRow("refused row of a window not securable") << "NotSecurableForm"
                                                         << "5" << false;
  QTest::newRow("nobody signed in") << "RightsTestForm"
                                    << "" << true;
  // The whole text has to be compared as one group value, which matches no row, so the window
  // opens. If it became part of the SQL, the quote could end the value after the 5 and reach that
  // group's refusing row.
  QTest::newRow("group text holding a quote") << "RightsTestForm"
                                              << "5' OR '1'='1" << true;
  QTest::newRow("administrators, shipped window") << "KalaListForm"
                                                  << "1" << true;
}

void TstRights::windowRight() {
  QFETCH(QString, form);
  QFETCH(QString, group);
  QFETCH(bool, allowed);
  QWidget w;
  w.setObjectName(form);
  QCOMPARE(TLib::SecureFormShow(&w, group), allowed);
}

// The same actions are tried designed off and designed on. Off shows what a right switches on
// (aNew), and on shows what it switches off (aDelete, aEdit).
void TstRights::actionRights() {
  const QStringList names{"aNew", "aDelete", "aEdit", "aOther", "aGroupNode"};
  auto designedOff = windowWith("RightsTestForm", names, false);
  QVERIFY(TLib::SecureForm(designedOff.get(), "5"));
  QVERIFY(enabled(designedOff.get(), "aNew"));    // allowed row
  QVERIFY(!enabled(designedOff.get(), "aEdit"));  // no row: refused
  QVERIFY(!enabled(designedOff.get(), "aOther")); // no Action row: as designed

  auto designedOn = windowWith("RightsTestForm", names, true);
  QVERIFY(TLib::SecureForm(designedOn.get(), "5")); // the row for a missing component is skipped
  QVERIFY(!enabled(designedOn.get(), "aDelete"));
  // A securable action without a row for the group is refused, as the permission editor shows it.
  QVERIFY(!enabled(designedOn.get(), "aEdit"));
  QVERIFY(enabled(designedOn.get(), "aGroupNode")); // a grouping row without a right row: as designed

  // A window not marked securable, or without a Form row, keeps every action as designed.
  for (const char *name : {"NotSecurableForm", "UnknownForm"}) {
    // NotSecurableForm does have a refusing row for aDelete, yet the action stays enabled, because
    // its window is not marked securable.
    auto w = windowWith(name, names, true);
    QVERIFY(TLib::SecureForm(w.get(), "5"));
    for (const QString &a : names)
      QVERIFY2(enabled(w.get(), a), qPrintable(QString("%1 %2").arg(name, a)));
  }
  QVERIFY(Seams::shown().isEmpty());
}

// Whatever the window enables later (a reload, another record, a save), what
// the rights refuse stays refused, and a trigger does nothing; until the rights
// are applied again.
void TstRights::refusedActionsStayRefused() {
  auto w = windowWith("RightsTestForm", {"aNew", "aDelete"}, true);
  QVERIFY(TLib::SecureForm(w.get(), "5"));
  auto *remove = w->findChild<QAction *>("aDelete");
  auto *add = w->findChild<QAction *>("aNew");
  QPushButton *button = EditorParts::commandButton(w.get(), remove);
  QSignalSpy triggered(remove, &QAction::triggered);
  remove->setEnabled(true);
  QVERIFY(!remove->isEnabled() && !button->isEnabled());
  remove->trigger();
  button->click();
  QCOMPARE(triggered.count(), 0);
  QVERIFY(TLib::RefusedByRights(remove));
  // What the rights allow still follows the window.
  add->setEnabled(false);
  QVERIFY(!add->isEnabled());
  add->setEnabled(true);
  QVERIFY(add->isEnabled());

  TLib::ExecSql("INSERT INTO SecurityAction (SecurityActionId, ActionId, GroupUserId, Security) "
                "VALUES (9191, 9102, 1, 1)");
  QVERIFY(TLib::SecureForm(w.get(), "1"));
  TLib::ExecSql("DELETE FROM SecurityAction WHERE SecurityActionId = 9191");
  QVERIFY(remove->isEnabled() && button->isEnabled());
  remove->setEnabled(false);
  remove->setEnabled(true);
  QVERIFY(remove->isEnabled());
  QVERIFY(!add->isEnabled()); // group 1 has no row for it
}

void TstRights::secondCopyRefused() {
  // The "_1" ending marks a second copy of the same window. SecureForm then returns false and
  // shows one message with the name, before any right is applied: aDelete stays enabled although
  // group 5 is refused it.
  auto w = windowWith("RightsTestForm_1", {"aDelete"}, true);
  QVERIFY(!TLib::SecureForm(w.get(), "5"));
  QVERIFY(enabled(w.get(), "aDelete"));
  QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("فرم تكراري ايجاد شده است\nRightsTestForm_1")});
}

void TstRights::mainMenuAdministratorsAndNobody() {
  auto main = windowWith("MainForm", kSecuredMainActions + kFreeMainActions, false);
  // Secured commands start disabled and free ones enabled, so the first call has to grant and the
  // second has to take away again.
  for (const QString &a : kFreeMainActions)
    main->findChild<QAction *>(a)->setEnabled(true);

  TLib::SecureMenu(main.get(), "1");
  for (const QString &a : kSecuredMainActions)
    QVERIFY2(enabled(main.get(), a), qPrintable(a));

  // Sign-out: group 0 has no rows, so every secured command is disabled again.
  TLib::SecureMenu(main.get(), "0");
  for (const QString &a : kSecuredMainActions)
    QVERIFY2(!enabled(main.get(), a), qPrintable(a));
  for (const QString &a : kFreeMainActions)
    QVERIFY2(enabled(main.get(), a), qPrintable(a));

  // The same action names in another window are not touched by the main window's rights.
  auto other = windowWith("PersonListForm", {"aPersonList"}, true);
  TLib::SecureForm(other.get(), "0");
  QVERIFY(enabled(other.get(), "aPersonList"));
  QVERIFY(Seams::shown().isEmpty());
}

void TstRights::mainMenuGroupZeroGranted() {
  // The action's id is looked up by name, since it belongs to the shipped rows; FormId 1 is the
  // main window.
  const QVariant kala =
      TLib::ScalarQuery("SELECT ActionId FROM Action WHERE FormId = 1 AND ActionName = 'aKalaList'");
  QVERIFY(kala.isValid());
  TLib::ExecSql("INSERT INTO SecurityAction (SecurityActionId, ActionId, GroupUserId, Security) "
                "VALUES (9190, ?, 0, 1)",
                {kala});
  // Everything starts enabled, so nine of the ten commands must be switched off and aKalaList must
  // stay. Group 0 is thus judged by its rows like other groups, not refused outright.
  auto main = windowWith("MainForm", kSecuredMainActions, true);
  TLib::SecureMenu(main.get(), "0");
  for (const QString &a : kSecuredMainActions)
    QVERIFY2(enabled(main.get(), a) == (a == "aKalaList"), qPrintable(a));
  // Other tests rely on group 0 having no rows, and the database is shared.
  TLib::ExecSql("DELETE FROM SecurityAction WHERE SecurityActionId = 9190");
}

void TstRights::mainMenuDatabaseErrorIsShown() {
  // Renaming the table makes the rights query fail while the rest of the database stays intact.
  TLib::ExecSql("ALTER TABLE SecurityAction RENAME TO SecurityActionAway");
  auto main = windowWith("MainForm", kSecuredMainActions, true);
  TLib::SecureMenu(main.get(), "1");
  // Put back before the checks, because a failed QCOMPARE leaves the function at once and later
  // tests would find the table missing.
  TLib::ExecSql("ALTER TABLE SecurityActionAway RENAME TO SecurityAction");
  QCOMPARE(Seams::shown().size(), 1);
  // The shown text must name the table, so the database's own error reaches the user.
  QVERIFY(Seams::shown().at(0).text.contains("SecurityAction"));
}

QTEST_MAIN(TstRights)
#include "tst_rights.moc"
