/*
 * Builds the tree of windows and commands with one group's rights, and switches those rights.
 * readTree loads the tables into hashes, and formNode and actionNode walk them down from window 0,
 * passing the visited sets along so that no node is added twice. Both toggles do their work inside
 * WriteKeepingAdministration, which checks before and after the write whether someone can still
 * administer and drops the write if that was lost. In there a Grantor decides what the signed-in
 * user may give, and a refusal leaves through the captured result before anything is written.
 */
#include "security/core/permissions_store.h"

#include "common/connection.h"
#include "common/records.h"
#include "security/core/rightsstore.h"
#include "security/core/users_store.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace PermissionsStore {

namespace {

// A row that is not securable only groups others and has no right to switch. A parent of 0 hangs
// the window directly under the root.
struct FormRow {
  qint64 id = 0;
  QString caption;
  bool securable = false;
  qint64 parent = 0;
  qint64 sort = 0;
};

// The form matters only while parent is 0. A command under another command is placed by its parent
// alone, whatever form its row names.
struct ActionRow {
  qint64 id = 0;
  qint64 form = 0;
  QString caption;
  bool securable = false;
  qint64 parent = 0;
  qint64 sort = 0;
};

// Only a stored 1 counts as yes; NULL, 0 and other numbers are no.
bool isTrue(const QVariant &value) {
  return !value.isNull() && value.toInt() == 1;
}

// Everything the tree is built from, read once.
struct TreeData {
  QHash<qint64, FormRow> forms;
  QHash<qint64, QVector<qint64>> childForms;       // parent FormId -> FormIds by Sort
  QHash<qint64, QVector<qint64>> topActions;       // FormId -> its actions with ParentId 0, by Sort
  QHash<qint64, QVector<qint64>> childActions;     // ActionId -> actions under it, by Sort
  QHash<qint64, ActionRow> actions;
  // Both right maps hold entries only for rows the group really has. The default for a missing one
  // is chosen where it is read, and differs: a window is allowed, a command refused.
  QHash<qint64, bool> formRights;   // FormId -> Security of the group
  QHash<qint64, bool> actionRights; // ActionId -> Security of the group
};

// Equal Sort values fall back to the id, which keeps the order the same on each load: ids 9 and 4,
// both with Sort 1, come out as 4, 9.
template <class Row> void sortBy(QVector<qint64> &ids, const QHash<qint64, Row> &rows) {
  std::stable_sort(ids.begin(), ids.end(), [&rows](qint64 a, qint64 b) {
    const Row &ra = rows[a];
    const Row &rb = rows[b];
    return ra.sort != rb.sort ? ra.sort < rb.sort : ra.id < rb.id;
  });
}

TreeData readTree(qint64 groupId) {
  TreeData data;
  QSqlQuery forms = TLib::PrepareAndRun(
      QStringLiteral("SELECT FormId, FormCaption, Form, ParentId, Sort FROM Form"));
  while (forms.next()) {
    FormRow row{forms.value(0).toLongLong(), forms.value(1).toString(), isTrue(forms.value(2)),
                forms.value(3).toLongLong(), forms.value(4).toLongLong()};
    data.forms.insert(row.id, row);
    // A row that names itself as parent is not listed as its own child. This also covers a stored
    // window 0 with parent 0, where the walk starts anyway.
    if (row.id != row.parent)
      data.childForms[row.parent].append(row.id);
  }
  QSqlQuery actions = TLib::PrepareAndRun(
      QStringLiteral("SELECT ActionId, FormId, ActionCaption, Action, ParentId, Sort FROM Action"));
  while (actions.next()) {
    ActionRow row{actions.value(0).toLongLong(), actions.value(1).toLongLong(), actions.value(2).toString(),
                  isTrue(actions.value(3)),      actions.value(4).toLongLong(), actions.value(5).toLongLong()};
    data.actions.insert(row.id, row);
    if (row.parent == 0)
      data.topActions[row.form].append(row.id);
    else if (row.parent != row.id)
      data.childActions[row.parent].append(row.id);
  }
  // The SELECTs have no ORDER BY, so the lists are in no dependable order until they are sorted
  // here.
  for (auto &ids : data.childForms)
    sortBy(ids, data.forms);
  for (auto &ids : data.topActions)
    sortBy(ids, data.actions);
  for (auto &ids : data.childActions)
    sortBy(ids, data.actions);

  QSqlQuery formRights = TLib::PrepareAndRun(
      QStringLiteral("SELECT FormId, Security FROM SecurityForm WHERE GroupUserId = ?"), {groupId});
  while (formRights.next())
    data.formRights.insert(formRights.value(0).toLongLong(), isTrue(formRights.value(1)));
  QSqlQuery actionRights = TLib::PrepareAndRun(
      QStringLiteral("SELECT ActionId, Security FROM SecurityAction WHERE GroupUserId = ?"), {groupId});
  while (actionRights.next())
    data.actionRights.insert(actionRights.value(0).toLongLong(), isTrue(actionRights.value(1)));
  return data;
}

// The visited sets stop a ParentId loop in the tables from recursing for ever.
Node actionNode(const TreeData &data, qint64 actionId, QSet<qint64> &visited) {
  Node node;
  node.kind = NodeKind::Action;
  node.id = actionId;
  const ActionRow row = data.actions.value(actionId);
  node.caption = row.caption;
  if (!row.securable)
    node.state = NodeState::ActionFree;
  else
    node.state = data.actionRights.value(actionId, false) ? NodeState::ActionAllowed : NodeState::ActionRefused;
  for (qint64 child : data.childActions.value(actionId)) {
    if (!visited.contains(child)) {
      visited.insert(child);
      node.children.append(actionNode(data, child, visited));
    }
  }
  return node;
}

// Works with or without a stored row for the id, as the root may have none: it then gets its fixed
// caption and the state FormFree. A window whose parents do not lead to 0 never enters the tree,
// so ToggleForm answers NotSecurable for it.
Node formNode(const TreeData &data, qint64 formId, QSet<qint64> &formsSeen, QSet<qint64> &actionsSeen) {
  Node node;
  node.kind = NodeKind::Form;
  node.id = formId;
  const auto row = data.forms.constFind(formId);
  if (formId == 0)
    node.caption = RootCaption();
  else if (row != data.forms.constEnd())
    node.caption = row->caption;
  if (row == data.forms.constEnd() || !row->securable)
    node.state = NodeState::FormFree;
  else
    node.state = data.formRights.value(formId, true) ? NodeState::FormAllowed : NodeState::FormRefused;
  // Commands go in before child windows, which fixes the order of the children.
  for (qint64 action : data.topActions.value(formId)) {
    if (!actionsSeen.contains(action)) {
      actionsSeen.insert(action);
      node.children.append(actionNode(data, action, actionsSeen));
    }
  }
  for (qint64 child : data.childForms.value(formId)) {
    if (!formsSeen.contains(child)) {
      formsSeen.insert(child);
      node.children.append(formNode(data, child, formsSeen, actionsSeen));
    }
  }
  return node;
}

// The secured commands at or below the node, the node itself included when it
// is one.
void securedActionsBelow(const Node &node, QVector<qint64> &out) {
  if (node.kind == NodeKind::Action &&
      (node.state == NodeState::ActionAllowed || node.state == NodeState::ActionRefused))
    out.append(node.id);
  for (const Node &child : node.children)
    securedActionsBelow(child, out);
}

// The pointer leads into the tree passed in, so that tree must outlive it. The kind is compared as
// well, because a command may carry the same number as a window.
const Node *findForm(const Node &node, qint64 formId) {
  if (node.kind == NodeKind::Form && node.id == formId)
    return &node;
  for (const Node &child : node.children) {
    if (const Node *found = findForm(child, formId))
      return found;
  }
  return nullptr;
}

// One statement serves both a missing and a stored row. SQLite accepts the ON CONFLICT target only
// if a unique index covers exactly these two columns.
void setFormRight(qint64 formId, qint64 groupId, bool allowed) {
  // The key of a new row is the next rowid, the largest plus one, taken under
  // the transaction's write lock.
  TLib::ExecSql(QStringLiteral("INSERT INTO SecurityForm (FormId, GroupUserId, Security) VALUES (?, ?, ?) "
                               "ON CONFLICT (FormId, GroupUserId) DO UPDATE SET Security = excluded.Security"),
                {formId, groupId, allowed ? 1 : 0});
}

// Checks no permission itself; the callers ask the Grantor first.
void setActionRight(qint64 actionId, qint64 groupId, bool allowed) {
  TLib::ExecSql(QStringLiteral("INSERT INTO SecurityAction (ActionId, GroupUserId, Security) VALUES (?, ?, ?) "
                               "ON CONFLICT (ActionId, GroupUserId) DO UPDATE SET Security = excluded.Security"),
                {actionId, groupId, allowed ? 1 : 0});
}

// What the signed-in user may give, read under the write lock of the switch.
class Grantor {
public:
  Grantor() : m_administrator(UsersStore::SignedInIsAdministrator()), m_group(UsersStore::SignedInGroup()) {
    // An administrator's command set stays empty, so each test below has to look at
    // m_administrator before anything else.
    if (m_administrator)
      return;
    QSqlQuery held = TLib::PrepareAndRun(
        QStringLiteral("SELECT ActionId FROM SecurityAction WHERE GroupUserId = ? AND Security = 1"), {m_group});
    while (held.next())
      m_actions.insert(held.value(0).toLongLong());
  }

  // The group's rights are his to change at all.
  bool mayChange(qint64 groupId) const {
    return m_administrator || (groupId != UsersStore::kAdministratorsGroup && groupId != m_group);
  }
  bool mayAllowAction(qint64 actionId) const { return m_administrator || m_actions.contains(actionId); }
  bool mayAllowForm(qint64 formId) const {
    if (m_administrator)
      return true;
    const QVariant security = TLib::ScalarQuery(
        QStringLiteral("SELECT Security FROM SecurityForm WHERE FormId = ? AND GroupUserId = ?"), {formId, m_group});
    // No row gives an invalid value, which counts as allowed, just as the tree shows it.
    return !security.isValid() || isTrue(security);
  }

private:
  bool m_administrator;
  qint64 m_group;
  QSet<qint64> m_actions; // the commands his own group is allowed
};

} // namespace

QString RootCaption() {
  return QStringLiteral("فرم‌ها");
}

Node BuildTree(qint64 groupId) {
  const TreeData data = readTree(groupId);
  // The root counts as seen from the start, so it cannot turn up again as a child.
  QSet<qint64> formsSeen{0};
  QSet<qint64> actionsSeen;
  return formNode(data, 0, formsSeen, actionsSeen);
}

GroupsStatement AllGroupsStatement() {
  return {QStringLiteral("SELECT GroupUserId, GroupName FROM GroupUser ORDER BY GroupUserId"), {}};
}

QString GroupCaption(qint64 groupId, const QString &groupName) {
  if (groupId == 0)
    return groupName + QStringLiteral(" (هنگامی که کسی وارد نشده است)");
  return groupName;
}

// The commands below are set to the window's new right, not flipped one by one. If a refused
// window has command 4 allowed and command 5 refused, an administrator's switch leaves both
// allowed, and the next one leaves both refused. Child windows keep their own right; only the
// commands in them are written.
ToggleResult ToggleForm(qint64 formId, qint64 groupId) {
  ToggleResult result = ToggleResult::Changed;
  const bool kept = WriteKeepingAdministration([&] {
    // Read inside the transaction, so the rows switched are the rows now stored.
    const Node tree = BuildTree(groupId);
    const Node *node = findForm(tree, formId);
    if (!node || (node->state != NodeState::FormAllowed && node->state != NodeState::FormRefused)) {
      result = ToggleResult::NotSecurable;
      return;
    }
    const bool allow = node->state == NodeState::FormRefused;
    const Grantor grantor;
    if (!grantor.mayChange(groupId) || (allow && !grantor.mayAllowForm(formId))) {
      result = ToggleResult::AdministratorsOnly;
      return;
    }
    setFormRight(formId, groupId, allow);
    QVector<qint64> actions;
    for (const Node &child : node->children)
      securedActionsBelow(child, actions);
    for (qint64 action : actions) {
      // Taking away applies to every command collected. When allowing, a command that the user's
      // own group lacks is skipped and does not make the whole switch fail.
      if (!allow || grantor.mayAllowAction(action))
        setActionRight(action, groupId, allow);
    }
  });
  // result still says Changed after a rollback, so the lockout has to be answered from kept.
  return kept ? result : ToggleResult::LocksOut;
}

ToggleResult ToggleAction(qint64 actionId, qint64 groupId) {
  ToggleResult result = ToggleResult::Changed;
  const bool kept = WriteKeepingAdministration([&] {
    const QVariant securable =
        TLib::ScalarQuery(QStringLiteral("SELECT Action FROM Action WHERE ActionId = ?"), {actionId});
    if (!securable.isValid() || !isTrue(securable)) {
      result = ToggleResult::NotSecurable;
      return;
    }
    const QVariant current = TLib::ScalarQuery(
        QStringLiteral("SELECT Security FROM SecurityAction WHERE ActionId = ? AND GroupUserId = ?"),
        {actionId, groupId});
    // A missing row counts as refused, so the first switch of such a command allows it and creates
    // its row.
    const bool allow = !(current.isValid() && isTrue(current));
    const Grantor grantor;
    if (!grantor.mayChange(groupId) || (allow && !grantor.mayAllowAction(actionId))) {
      result = ToggleResult::AdministratorsOnly;
      return;
    }
    setActionRight(actionId, groupId, allow);
  });
  return kept ? result : ToggleResult::LocksOut;
}

bool GroupCanAdminister(qint64 groupId) {
  const QString group = QString::number(groupId);
  const QList<RightsStore::ActionRight> menu = RightsStore::mainMenuRights(group);
  // The command must be present and allowed; a list without it fails the test.
  const bool usersCommand = std::any_of(menu.cbegin(), menu.cend(), [](const RightsStore::ActionRight &r) {
    return r.actionName == QLatin1String("Users") && r.allowed;
  });
  if (!usersCommand)
    return false;
  for (const char *form : {"SecurityMenuForm", "UserForm", "PermissionForm"}) {
    if (!RightsStore::mayOpenForm(QLatin1String(form), group))
      return false;
  }
  // A command without a right row is refused, as the windows apply it.
  const QList<RightsStore::ActionRight> commands =
      RightsStore::formActionRights(QStringLiteral("SecurityMenuForm"), group);
  // Only these two commands can fail the group here; other refused commands of the menu do not
  // matter.
  return std::none_of(commands.cbegin(), commands.cend(), [](const RightsStore::ActionRight &r) {
    return !r.allowed &&
           (r.actionName == QLatin1String("aUserList") || r.actionName == QLatin1String("aPermission"));
  });
}

// Commands and windows are compared in opposite directions because their defaults differ. For
// commands, a stored 1 is the extra right to look for; for windows, it is a refusal of the own
// group that the other group does not share.
bool WithinSignedInRights(qint64 groupId) {
  const qint64 own = UsersStore::SignedInGroup();
  if (groupId == own)
    return true;
  // Finds one command the group is allowed without the own group having a stored 1 for it. If the
  // group has 12 and 15 and the own group only 12, 15 is found and the answer is false.
  const QVariant extraCommand = TLib::ScalarQuery(
      QStringLiteral(
          "SELECT 1 FROM SecurityAction g WHERE g.GroupUserId = ? AND g.Security = 1 AND NOT EXISTS "
          "(SELECT 1 FROM SecurityAction m WHERE m.GroupUserId = ? AND m.ActionId = g.ActionId "
          "AND m.Security = 1) LIMIT 1"),
      {groupId, own});
  if (extraCommand.isValid())
    return false;
  // If the own group is refused window 7 and the other group has no row for it, that group could
  // open the window, so a row comes back and the answer is false.
  const QVariant extraWindow = TLib::ScalarQuery(
      QStringLiteral("SELECT 1 FROM SecurityForm m WHERE m.GroupUserId = ? AND m.Security = 0 AND NOT EXISTS "
                     "(SELECT 1 FROM SecurityForm g WHERE g.GroupUserId = ? AND g.FormId = m.FormId "
                     "AND g.Security = 0) LIMIT 1"),
      {own, groupId});
  return !extraWindow.isValid();
}

// Each group with users is tested once, however many users it has, and the search stops at the
// first that passes. Without such users the answer is false.
bool SomeoneCanAdminister() {
  QSqlQuery groups = TLib::PrepareAndRun(
      QStringLiteral("SELECT DISTINCT GroupUserId FROM Users WHERE UserId > 0 ORDER BY GroupUserId"));
  QVector<qint64> ids;
  while (groups.next())
    ids.append(groups.value(0).toLongLong());
  // The ids are collected and the query is closed before the checks run queries of their own.
  groups.finish();
  return std::any_of(ids.cbegin(), ids.cend(), [](qint64 id) { return GroupCanAdminister(id); });
}

// Nested calls decide through the stored rows, so the first check must come before write() and the
// second after it, both inside the transaction. An exception from write() leaves before the
// commit.
bool WriteKeepingAdministration(const std::function<void()> &write) {
  Transaction transaction;
  const bool before = SomeoneCanAdminister();
  write();
  // Only a change from someone to nobody is refused. If nobody could administer beforehand, the
  // write is committed, so rights can still be repaired from that state.
  if (before && !SomeoneCanAdminister())
    return false; // the transaction rolls back
  transaction.commit();
  return true;
}

} // namespace PermissionsStore
