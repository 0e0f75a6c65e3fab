// The rights of user groups as the database holds them (Form, Action,
// SecurityForm, SecurityAction). The group is given as text, as the windows
// keep it; an empty group matches no right row.
#pragma once

#include <QList>
#include <QString>

namespace RightsStore {

// The window right of the group: true when the window has no Form row, or no
// SecurityForm row for the group, or that row allows it.
bool mayOpenForm(const QString &formName, const QString &groupId);

struct ActionRight {
  QString actionName;
  bool allowed = false;
};

// The action rights of a securable window (Form = 1), in the order of the
// Action rows: a securable action (Action = 1) without a right row for the
// group is refused, as the permission editor shows it; a grouping row counts
// only when it has a right row.
QList<ActionRight> formActionRights(const QString &formName, const QString &groupId);

// Every named action of the main window ("MainForm") with the group's right;
// an action without a right row is refused. Empty when there is no such window.
QList<ActionRight> mainMenuRights(const QString &groupId);

} // namespace RightsStore
