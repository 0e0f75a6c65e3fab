// The permission editor's data: the tree of windows and commands with one
// group's rights, switching a right on or off, and the rule that the shop is
// never locked out of its own user administration.
//
// Errors of the database come out as ZvError("EDatabaseError"); a switch that
// throws has written nothing.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>

namespace PermissionsStore {

// What a node of the tree shows; the numbers are the editor's icon indexes.
enum class NodeState {
  ActionFree = 0,     // a command no right applies to (grouping node)
  FormFree = 1,       // a window no right applies to (grouping node, Form = 0)
  ActionAllowed = 2,
  FormRefused = 3,
  FormAllowed = 4,
  ActionRefused = 5,
};

enum class NodeKind { Form, Action };

struct Node {
  NodeKind kind = NodeKind::Form;
  qint64 id = 0; // FormId or ActionId
  QString caption;
  NodeState state = NodeState::FormFree;
  QVector<Node> children;
};

// The caption of the tree's root (FormId 0).
QString RootCaption();

// The tree of one group's rights, rooted at window 0: a window's commands that
// hang directly off it (by Sort), then its child windows (by Sort); a command's
// children are the commands under it. A window without a right row shows
// allowed, a command without one refused.
Node BuildTree(qint64 groupId);

// Every group for the editor's grid (GroupUserId, GroupName), group 0 included.
struct GroupsStatement {
  QString sql;
  QVariantList params;
};
GroupsStatement AllGroupsStatement();
// The text the grid shows for a group: group 0 is marked as the rights that
// apply while nobody is signed in.
QString GroupCaption(qint64 groupId, const QString &groupName);

enum class ToggleResult {
  Changed,
  NotSecurable,       // a grouping node, or a node that no longer exists: nothing to switch
  LocksOut,           // refused: nobody could reach the users and the permission editor any more
  AdministratorsOnly, // refused: beyond what a non-administrator may give (see below)
};

// Who switches rights, decided on the stored rows of the signed-in user
// (UsersStore::SignedInGroup), whatever the window allowed: an administrator
// switches anything. Anyone else changes neither the administrators' rights
// nor his own group's, and allows another group only a window and commands
// his own group is allowed (a window without a right row counts as allowed, a
// command without one as refused); taking rights away from another group is
// his to do. The rule that someone can still administer holds on top.

// Switches the group's right on the window (refused <-> allowed, a missing row
// counting as allowed) and gives every secured command below it, in child
// windows too, the window's new right, writing the rows that are missing. One
// transaction: all of it is written or none. A non-administrator who allows
// the window allows with it only the commands his own group has; the others
// keep their stored right.
ToggleResult ToggleForm(qint64 formId, qint64 groupId);

// Switches the group's right on the command (a missing row counting as refused).
ToggleResult ToggleAction(qint64 actionId, qint64 groupId);

// May users of the group reach both the user list and the permission editor
// from the main window: the main window's "Users" command allowed, the users
// menu, the user list and the permission editor not refused, and the menu's
// commands to the two not refused. Read exactly as the rights are applied.
bool GroupCanAdminister(qint64 groupId);

// Whether every right of the group is one the signed-in user's own group has,
// read as the grants above: each command it is allowed, and each window his
// own group is refused is refused to it too. A new or moved user goes only
// into such a group unless an administrator puts him there.
bool WithinSignedInRights(qint64 groupId);

// Is there at least one user (UserId > 0) whose group can administer?
bool SomeoneCanAdminister();

// Runs the write inside one transaction and commits it unless it would take
// the last way into user administration away (someone could administer
// before, nobody after): then it rolls back and returns false.
bool WriteKeepingAdministration(const std::function<void()> &write);

} // namespace PermissionsStore
