/*
 * Answers what a group may open and run by querying the right tables afresh on each call, with
 * nothing cached. A missing right row means allowed for a window and refused for a command, and
 * mayOpenForm and the two list functions each apply their side of that rule. PermissionsStore uses
 * these answers for its lockout check.
 */
#include "security/core/rightsstore.h"

#include "common/records.h"

#include <QVariant>

namespace {
// Groups are integers; a text that is not one (nobody signed in) matches no row.
QVariant groupValue(const QString &groupId) {
  // Surrounding blanks are ignored, so " 12 " is bound as the integer 12.
  bool ok = false;
  const qint64 id = groupId.trimmed().toLongLong(&ok);
  return ok ? QVariant(id) : QVariant(groupId);
}

bool isAllowed(const QVariant &security) {
  return !security.isNull() && security.toInt() == 1;
}

// When several windows share a name, the lowest FormId decides. No match gives an invalid value,
// which callers test with isValid.
QVariant firstFormId(const QString &formName) {
  return TLib::ScalarQuery(
      QStringLiteral("SELECT FormId FROM Form WHERE FormName = ? ORDER BY FormId LIMIT 1"), {formName});
}
} // namespace

namespace RightsStore {

bool mayOpenForm(const QString &formName, const QString &groupId) {
  const QVariant formId = firstFormId(formName);
  if (!formId.isValid())
    return true;
  const QVariant security = TLib::ScalarQuery(
      QStringLiteral("SELECT Security FROM SecurityForm WHERE FormId = ? AND GroupUserId = ? LIMIT 1"),
      {formId, groupValue(groupId)});
  // No row and an empty right differ: an invalid value opens the window, while a valid but null
  // one is refused by isAllowed.
  return !security.isValid() || isAllowed(security);
}

QList<ActionRight> formActionRights(const QString &formName, const QString &groupId) {
  QList<ActionRight> rights;
  // The group is tested in the join and not in WHERE, so actions without a right row stay in the
  // result with a NULL Security, which reads as refused.
  auto query = TLib::RunQuery(
      QStringLiteral("SELECT a.ActionName, sa.Security FROM Action a "
                     "LEFT JOIN Form f ON f.FormId = a.FormId "
                     "LEFT JOIN SecurityAction sa ON sa.ActionId = a.ActionId AND sa.GroupUserId = ? "
                     "WHERE f.Form = 1 AND f.FormName = ? AND (sa.SecurityActionId IS NOT NULL OR a.Action = 1) "
                     "ORDER BY a.ActionId"),
      {groupValue(groupId), formName});
  // RunQuery hands the query over already on its first row, so the loop tests isValid first and
  // calls next only afterwards.
  for (bool row = query->isValid(); row; row = query->next())
    rights.append({query->value(0).toString(), isAllowed(query->value(1))});
  return rights;
}

QList<ActionRight> mainMenuRights(const QString &groupId) {
  QList<ActionRight> rights;
  const QVariant formId = firstFormId(QStringLiteral("MainForm"));
  if (!formId.isValid())
    return rights;
  // Unlike formActionRights, this does not ask whether the window or the action is securable.
  auto query = TLib::RunQuery(
      QStringLiteral("SELECT a.ActionName, sa.Security FROM Action a "
                     "LEFT JOIN SecurityAction sa ON sa.ActionId = a.ActionId AND sa.GroupUserId = ? "
                     "WHERE a.FormId = ? ORDER BY a.ActionId"),
      {groupValue(groupId), formId});
  for (bool row = query->isValid(); row; row = query->next()) {
    const QString name = query->value(0).toString();
    if (!name.isEmpty())
      rights.append({name, isAllowed(query->value(1))});
  }
  return rights;
}

} // namespace RightsStore
