/*
 * Holds the single definitions of the program-wide sign-in and editor hand-over values, starting
 * with nobody signed in.
 */
#include "security/core/securityvalues.h"

qint64 CurrentUserId = 0;
QString CurrentUserName;
QString CurrentUserFirstName;
QString CurrentUserFamily;
QString CurrentUserFullName;
QString CurrentGroupId;
QString CurrentGroupName;
qint64 PasswordUserId = 0;
bool PasswordChangeRequired = false;

qint64 EditUserId = 0;
qint64 NewUserGroupId = 0;
qint64 EditGroupId = 0;
qint64 PermissionGroupId = 1;
