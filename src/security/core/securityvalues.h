// The signed-in user, program-wide. Written by sign-in and sign-out only; read
// by every window that applies rights. Used on the user-interface thread only.
#pragma once

#include <QString>

extern qint64 CurrentUserId;         // Users.UserId; 0 = nobody signed in
extern QString CurrentUserName;      // Users.UserName
extern QString CurrentUserFirstName; // Users.Name
extern QString CurrentUserFamily;    // Users.Family
extern QString CurrentUserFullName;  // first name, a blank, surname
extern QString CurrentGroupId;       // Users.GroupUserId in decimal; empty when nobody
extern QString CurrentGroupName;     // GroupUser.GroupName
extern qint64 PasswordUserId;        // the user whose password the password window edits
extern bool PasswordChangeRequired;  // the signed-in user must choose a new password before working

// Handing a record to the users-and-groups editors, and the group the
// permission editor shows. Used on the user-interface thread only.
extern qint64 EditUserId;        // user the user editor opens; 0 = a new user
extern qint64 NewUserGroupId;    // group preselected for a new user; 0 = none
extern qint64 EditGroupId;       // group the group editor opens; 0 or less = a new group
extern qint64 PermissionGroupId; // group the permission tree shows and changes
