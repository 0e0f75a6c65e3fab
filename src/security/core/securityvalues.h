// The signed-in user, program-wide. Written by sign-in and sign-out only; read
// by every window that applies rights. Used on the user-interface thread only.
#pragma once

#include <QString>

extern qint64 CurrentUserId;         // Users.UserId; 0 = nobody signed in
extern QString CurrentUserName;      // Users.UserName
extern QString CurrentUserFirstName; // Users.Name
extern QString CurrentUserFamily;    // Users.Family
extern QString CurrentUserFullName;  // first name, two blanks, surname
extern QString CurrentGroupId;       // Users.GroupUserId in decimal; empty when nobody
extern QString CurrentGroupName;     // GroupUser.GroupName
extern qint64 PasswordUserId;        // the user whose password the password window edits
