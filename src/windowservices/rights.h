// Applying the groups' rights to windows and their actions (QActions found by
// objectName among the window's children).
#pragma once

#include <QString>

class QAction;
class QWidget;

namespace TLib {

// May the group open this window? A window without a Form row, or without a
// right row for the group, may be opened.
bool SecureFormShow(QWidget *form, const QString &groupId);

// Applies the group's action rights to the window's actions: a securable action
// without a right row for the group is disabled, as the permission editor shows
// it refused; actions the rights do not list keep their designed state. False when the window is a second copy
// (its objectName holds "_"): the user is told and the window must not be shown.
// The rights are an upper bound: an action they refuse stays disabled whatever
// the window enables later, until the rights are applied to it again.
bool SecureForm(QWidget *form, const QString &groupId);

// Applies the group's rights to the main window's actions: an action of the
// main window without a right row for the group is disabled.
// Refused actions stay refused in the same way until the next sign-in or sign-out.
void SecureMenu(QWidget *mainForm, const QString &groupId);

// True when the rights last applied to the action refuse it.
bool RefusedByRights(const QAction *action);

} // namespace TLib
