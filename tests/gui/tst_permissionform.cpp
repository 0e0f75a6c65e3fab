// The permission editor reached from the users menu: the groups with group 0,
// the tree of the highlighted group, a switch by keyboard after moving in the
// grid, a refused switch (the last way into user administration), a failed
// switch that leaves the tree as the database holds it, a clerk refused the
// administrators' rights, and the menu rights applied again when the editor is
// left.
#include "common/records.h"
#include "controls/zvgrid.h"
#include "core/testdb.h"
#include "gui/modaldriver.h"
#include "gui/security_fixture.h"
#include "security/core/permissions_store.h"
#include "security/core/securityvalues.h"
#include "security/core/users_store.h"
#include "security/permissionform.h"
#include "shell/mainform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using PermissionsStore::NodeKind;
using PermissionsStore::NodeState;
using PermissionTest::enterOn;
using PermissionTest::findItem;

namespace {
constexpr qint64 kKalaListForm = 16;
constexpr qint64 kPermissionFormId = 27;

NodeState stateOf(QTreeWidgetItem *item) {
  return NodeState(item->data(0, TPermissionForm::StateRole).toInt());
}

int formRow(qint64 formId, qint64 group) {
  const QVariant v = TLib::ScalarQuery("SELECT Security FROM SecurityForm WHERE FormId = ? AND GroupUserId = ?",
                                       {formId, group});
  return v.isValid() ? v.toInt() : -1;
}
} // namespace

class TstPermissionForm : public SecurityWindowTest {
  Q_OBJECT

  TPermissionForm *openEditor() {
    trigger(MainForm, "Users");
    trigger(DockedWindow, "aPermission");
    return qobject_cast<TPermissionForm *>(DockedWindow);
  }

private slots:
  void treeOfTheHighlightedGroup() {
    TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (5, 'فروش')");
    TPermissionForm *editor = openEditor();
    QVERIFY(editor);
    QCOMPARE(MainForm->page()->tabText(0), QStringLiteral("تنظيم دسترسي كاربران"));
    ZvGrid *groups = editor->groupGrid();
    QCOMPARE(groups->rowCount(), 3);
    QVERIFY(groups->displayText(0, "GroupCaption").startsWith(QStringLiteral("بدون دسترسي (")));
    // Opens on the administrators, highlighted in the grid.
    QCOMPARE(groups->currentValue("GroupUserId").toInt(), 1);
    QCOMPARE(editor->shownGroup(), 1);
    QTreeWidget *tree = editor->tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("فرم‌ها"));
    QVERIFY(root->isExpanded());
    QCOMPARE(tree->currentItem(), root);
    QCOMPARE(tree->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(tree->indentation(), 19);
    QCOMPARE(stateOf(findItem(tree, NodeKind::Form, kKalaListForm)), NodeState::FormAllowed);
    QCOMPARE(stateOf(findItem(tree, NodeKind::Action, 12)), NodeState::ActionAllowed);
    QCOMPARE(stateOf(findItem(tree, NodeKind::Form, 21)), NodeState::FormFree);
    for (qint64 form : {20, 21, 23})
      findItem(tree, NodeKind::Form, form)->setExpanded(true);

    // Moving in the grid with the keyboard shows that group's tree.
    groups->view()->setFocus();
    QTest::keyClick(groups->view(), Qt::Key_Down);
    QCOMPARE(groups->currentValue("GroupUserId").toInt(), 5);
    QCOMPARE(editor->shownGroup(), 5);
    QCOMPARE(PermissionGroupId, qint64(5));
    QCOMPARE(stateOf(findItem(tree, NodeKind::Form, kKalaListForm)), NodeState::FormAllowed); // no row
    QCOMPARE(stateOf(findItem(tree, NodeKind::Action, 12)), NodeState::ActionRefused);        // no row
    QVERIFY(findItem(tree, NodeKind::Form, 23)->isExpanded()); // the open branches stay open

    // Enter switches the highlighted group's right: the window and every command below.
    enterOn(tree, NodeKind::Form, kKalaListForm);
    QCOMPARE(formRow(kKalaListForm, 5), 0);
    QCOMPARE(formRow(kKalaListForm, 1), 1);
    QTreeWidgetItem *kala = findItem(tree, NodeKind::Form, kKalaListForm);
    QCOMPARE(stateOf(kala), NodeState::FormRefused);
    QCOMPARE(tree->currentItem(), kala);
    QCOMPARE(stateOf(findItem(tree, NodeKind::Action, 53)), NodeState::ActionRefused);
    for (qint64 node : {15, 16})
      findItem(tree, NodeKind::Form, node)->setExpanded(true);
    findItem(tree, NodeKind::Action, 52)->setExpanded(true);
    tree->scrollToItem(kala, QAbstractItemView::PositionAtTop);
    screenshot(MainForm, QStringLiteral("security-permissions.png"));
    enterOn(tree, NodeKind::Form, kKalaListForm);
    QCOMPARE(formRow(kKalaListForm, 5), 1);
    // The cascade wrote the commands' rows, so they show allowed after the rebuild too.
    for (qint64 command : {53, 57, 64})
      QCOMPARE(stateOf(findItem(tree, NodeKind::Action, command)), NodeState::ActionAllowed);
    QCOMPARE(stateOf(findItem(tree, NodeKind::Action, 52)), NodeState::ActionFree);
    // Group 0 is switchable too.
    groups->view()->setFocus();
    QTest::keyClick(groups->view(), Qt::Key_Up);
    QTest::keyClick(groups->view(), Qt::Key_Up);
    QCOMPARE(editor->shownGroup(), 0);
    enterOn(tree, NodeKind::Action, 12);
    QCOMPARE(TLib::ScalarQuery("SELECT Security FROM SecurityAction WHERE ActionId = 12 AND GroupUserId = 0")
                 .toInt(),
             1);
  }

  void refusedAndFailedSwitches() {
    TPermissionForm *editor = openEditor();
    QVERIFY(editor);
    QTreeWidget *tree = editor->tree();
    // The only administrator's group may not lose the permission editor.
    enterOn(tree, NodeKind::Form, kPermissionFormId);
    QCOMPARE(Seams::shownTexts(), QStringList{UsersStore::LockOutText()});
    QCOMPARE(formRow(kPermissionFormId, 1), 1);
    QCOMPARE(stateOf(findItem(tree, NodeKind::Form, kPermissionFormId)), NodeState::FormAllowed);

    // A write that fails half-way: an error box, nothing written, the tree as stored.
    TLib::ExecSql("DELETE FROM SecurityAction WHERE GroupUserId = 1 AND ActionId = 53");
    TLib::ExecSql("CREATE TRIGGER FailOne BEFORE INSERT ON SecurityAction WHEN NEW.ActionId = 53 "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Seams::clear();
    enterOn(tree, NodeKind::Form, kKalaListForm);
    QCOMPARE(Seams::shown().size(), 1);
    QVERIFY(Seams::shownTexts().value(0).contains(QStringLiteral("disk full")));
    QCOMPARE(formRow(kKalaListForm, 1), 1);
    QCOMPARE(stateOf(findItem(tree, NodeKind::Form, kKalaListForm)), NodeState::FormAllowed);
    QCOMPARE(stateOf(findItem(tree, NodeKind::Action, 53)), NodeState::ActionRefused); // no row, as stored
    QCOMPARE(stateOf(findItem(tree, NodeKind::Action, 54)), NodeState::ActionAllowed);
    QCOMPARE(tree->currentItem(), findItem(tree, NodeKind::Form, kKalaListForm));
  }

  // A user of another group in the editor: the administrators' rights are not
  // his to switch, and the tree and the rows stay as they were.
  void administratorsRightsRefusedToAClerk() {
    TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (2, 'فروش')");
    TLib::ExecSql("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                  "VALUES (2, 'sara', 'x', 2, 'سارا', 'احمدي')");
    TPermissionForm *editor = openEditor();
    QVERIFY(editor);
    QCOMPARE(editor->shownGroup(), 1);
    const char *rights = "SELECT (SELECT group_concat(FormId || ':' || Security) FROM SecurityForm) || '/' || "
                         "(SELECT group_concat(ActionId || ':' || Security) FROM SecurityAction)";
    const QString stored = TLib::ScalarQuery(rights).toString();
    CurrentUserId = 2;
    Seams::clear();
    enterOn(editor->tree(), NodeKind::Form, kKalaListForm);
    QCOMPARE(Seams::shownTexts(), QStringList{UsersStore::AdministratorsOnlyText()});
    QCOMPARE(TLib::ScalarQuery(rights).toString(), stored);
    QCOMPARE(stateOf(findItem(editor->tree(), NodeKind::Form, kKalaListForm)), NodeState::FormAllowed);
  }

  void leavingAppliesTheOwnGroupsMenuRights() {
    TPermissionForm *editor = openEditor();
    QVERIFY(editor);
    QAction *kalaList = mainAction("aKalaList");
    QVERIFY(kalaList->isEnabled());
    enterOn(editor->tree(), NodeKind::Action, 10); // the main window's goods list command
    QVERIFY(kalaList->isEnabled()); // rights are applied when the editor is left
    trigger(editor, "aReturn");
    QCOMPARE(docked(), QStringLiteral("SecurityMenuForm"));
    QVERIFY(!kalaList->isEnabled());
    QVERIFY(mainAction("Users")->isEnabled());
  }
};

QTEST_MAIN(TstPermissionForm)
#include "tst_permissionform.moc"
