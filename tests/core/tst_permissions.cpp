// The permission tree of one group and the switching of rights: the tree's
// order and states, a window's switch reaching every secured command below it
// (rows written where missing) but not the child windows' own rights, a command's
// switch, and a failing switch that leaves every row as it was.
#include "common/records.h"
#include "common/zverror.h"
#include "core/testdb.h"
#include "security/core/permissions_store.h"
#include "security/core/securityvalues.h"

#include <QtTest>
#include <memory>

using namespace PermissionsStore;

namespace {
constexpr qint64 kGroup = 5;

const Node *find(const Node &node, NodeKind kind, qint64 id) {
  if (node.kind == kind && node.id == id)
    return &node;
  for (const Node &child : node.children)
    if (const Node *found = find(child, kind, id))
      return found;
  return nullptr;
}

NodeState stateOf(NodeKind kind, qint64 id) {
  const Node tree = BuildTree(kGroup);
  const Node *node = find(tree, kind, id);
  if (!node)
    qFatal("node %lld not in the tree", static_cast<long long>(id));
  return node->state;
}

// Security of the group's row, or -1 when there is none.
int formRow(qint64 formId) {
  const QVariant v = TLib::ScalarQuery("SELECT Security FROM SecurityForm WHERE FormId = ? AND GroupUserId = ?",
                                       {formId, kGroup});
  return v.isValid() ? v.toInt() : -1;
}
int actionRow(qint64 actionId) {
  const QVariant v = TLib::ScalarQuery(
      "SELECT Security FROM SecurityAction WHERE ActionId = ? AND GroupUserId = ?", {actionId, kGroup});
  return v.isValid() ? v.toInt() : -1;
}

QStringList captions(const Node &node) {
  QStringList out;
  for (const Node &child : node.children)
    out << child.caption;
  return out;
}
} // namespace

class TstPermissions : public QObject {
  Q_OBJECT

private slots:
  void init() {
    m_db = std::make_unique<TestDb>();
    CurrentUserId = 1; // the shipped administrator switches the rights
    TLib::ExecSql("INSERT INTO GroupUser (GroupUserId, GroupName) VALUES (5, 'فروش')");
    // Window 9001 at the top with child window 9002; ids past 1000 on purpose, so
    // that an action and a window of the same number would collide as "keys".
    TLib::ExecSql("INSERT INTO Form (FormId, FormName, FormCaption, Form, ParentId, Sort) VALUES "
                  "(9001, 'TestForm', 'آزمون', 1, 0, 99), (9002, 'TestChildForm', 'زیر فرم', 1, 9001, 1), "
                  "(9003, NULL, 'گروه', 0, 9001, 0)");
    TLib::ExecSql("INSERT INTO Action (ActionId, FormId, ActionName, ActionCaption, Action, ParentId, Sort) VALUES "
                  "(9001, 9001, 'aSecond', 'دوم', 1, 0, 2), (9002, 9001, 'aFirst', 'اول', 1, 0, 1), "
                  "(9003, 9001, NULL, 'دسته', 0, 0, 3), (9004, 9001, 'aInner', 'درونی', 1, 9003, 1), "
                  "(9005, 9002, 'aChild', 'فرزند', 1, 0, 1)");
  }
  void cleanup() {
    m_db.reset();
    CurrentUserId = 0;
  }

  void treeOrderAndStates() {
    const Node tree = BuildTree(kGroup);
    QCOMPARE(tree.caption, QStringLiteral("فرم‌ها"));
    QCOMPARE(tree.kind, NodeKind::Form);
    QCOMPARE(tree.state, NodeState::FormFree);
    // Top windows by Sort; the test window comes last.
    QCOMPARE(tree.children.first().caption, QStringLiteral("فرم اصلی"));
    const Node &test = tree.children.last();
    QCOMPARE(test.id, 9001);
    // Its commands by Sort, then its child windows by Sort.
    QCOMPARE(captions(test), (QStringList{"اول", "دوم", "دسته", "گروه", "زیر فرم"}));
    QCOMPARE(captions(test.children[2]), QStringList{"درونی"});

    // No rows: a window shows allowed, a command refused, grouping nodes free.
    QCOMPARE(test.state, NodeState::FormAllowed);
    QCOMPARE(test.children[0].state, NodeState::ActionRefused);
    QCOMPARE(test.children[2].state, NodeState::ActionFree);
    QCOMPARE(test.children[3].state, NodeState::FormFree);
    // Window 9001 and action 9001 are two nodes told apart by kind.
    QCOMPARE(find(tree, NodeKind::Action, 9001)->caption, QStringLiteral("دوم"));
    QCOMPARE(find(tree, NodeKind::Form, 9001)->caption, QStringLiteral("آزمون"));

    TLib::ExecSql("INSERT INTO SecurityForm (FormId, GroupUserId, Security) VALUES (9001, 5, 0)");
    TLib::ExecSql("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) VALUES (9002, 5, 1), (9001, 5, 0)");
    QCOMPARE(stateOf(NodeKind::Form, 9001), NodeState::FormRefused);
    QCOMPARE(stateOf(NodeKind::Action, 9002), NodeState::ActionAllowed);
    QCOMPARE(stateOf(NodeKind::Action, 9001), NodeState::ActionRefused);
    // The administrators' tree is all allowed.
    const Node admin = BuildTree(1);
    QCOMPARE(find(admin, NodeKind::Form, 1)->state, NodeState::FormAllowed);
    QCOMPARE(find(admin, NodeKind::Action, 12)->state, NodeState::ActionAllowed);
  }

  void treeSurvivesParentLoops() {
    TLib::ExecSql("UPDATE Form SET ParentId = 9002 WHERE FormId = 9001");
    TLib::ExecSql("UPDATE Action SET ParentId = 9004 WHERE ActionId = 9003");
    const Node tree = BuildTree(kGroup);
    QVERIFY(!find(tree, NodeKind::Form, 9001)); // cut off from the root: not shown
    QVERIFY(find(tree, NodeKind::Form, 1));
  }

  void windowToggleReachesEveryCommandBelow() {
    // First switch: no row counts as allowed, so the window is refused.
    QCOMPARE(ToggleForm(9001, kGroup), ToggleResult::Changed);
    QCOMPARE(formRow(9001), 0);
    for (qint64 action : {9001, 9002, 9004, 9005})
      QCOMPARE(actionRow(action), 0);
    QCOMPARE(actionRow(9003), -1); // grouping command: no right
    QCOMPARE(formRow(9002), -1);   // the child window's own right stays
    QCOMPARE(formRow(9003), -1);

    QCOMPARE(ToggleForm(9001, kGroup), ToggleResult::Changed);
    QCOMPARE(formRow(9001), 1);
    for (qint64 action : {9001, 9002, 9004, 9005})
      QCOMPARE(actionRow(action), 1);
    // Built again from the rows, the commands show what was written.
    QCOMPARE(stateOf(NodeKind::Action, 9005), NodeState::ActionAllowed);
  }

  void actionToggle() {
    QCOMPARE(ToggleAction(9002, kGroup), ToggleResult::Changed); // no row: refused -> allowed
    QCOMPARE(actionRow(9002), 1);
    QCOMPARE(ToggleAction(9002, kGroup), ToggleResult::Changed);
    QCOMPARE(actionRow(9002), 0);
    QCOMPARE(actionRow(9001), -1); // no cascade
    QCOMPARE(ToggleAction(424242, kGroup), ToggleResult::NotSecurable);
    QCOMPARE(ToggleForm(424242, kGroup), ToggleResult::NotSecurable);
  }

  void failedToggleChangesNothing() {
    TLib::ExecSql("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) VALUES (9002, 5, 1)");
    AddFailingTrigger("FailChild", "INSERT", "SecurityAction", "NEW.ActionId = 9005", "disk full");
    QVERIFY_THROWS_EXCEPTION(ZvError, ToggleForm(9001, kGroup));
    QCOMPARE(formRow(9001), -1);
    QCOMPARE(actionRow(9002), 1);
    QCOMPARE(actionRow(9001), -1);
    // A group that does not exist is refused by the references.
    QVERIFY_THROWS_EXCEPTION(ZvError, ToggleAction(9002, 77));
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM SecurityAction WHERE GroupUserId = 77").toInt(), 0);
  }

  void groupGrid() {
    const GroupsStatement s = AllGroupsStatement();
    QSqlQuery query = TLib::PrepareAndRun(s.sql, s.params);
    QList<qint64> ids;
    while (query.next())
      ids << query.value(0).toLongLong();
    QCOMPARE(ids, (QList<qint64>{0, 1, 5}));
    QVERIFY(GroupCaption(0, "x").startsWith("x ("));
    QCOMPARE(GroupCaption(5, "x"), QStringLiteral("x"));
  }

private:
  std::unique_ptr<TestDb> m_db;
};

QTEST_GUILESS_MAIN(TstPermissions)
#include "tst_permissions.moc"
