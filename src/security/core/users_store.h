// Users and user groups: the statements of their lists, reading and storing one
// record, and the rules a store must pass (codes of 1 or more, no duplicate code
// or user name, a password for a new user, groups in use kept, the signed-in
// user kept, and always someone left who can administer users and rights).
// Passwords go in only as Argon2id digests and never come out.
//
// Errors of the database come out as ZvError("EDatabaseError"); nothing is
// written when a call throws or refuses.
#pragma once

#include "common/pictures.h"
#include "common/records.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>

namespace UsersStore {

struct UserRecord {
  qint64 UserId = 0;
  QString UserName;
  qint64 GroupUserId = 0;
  QString Name;
  QString Family;
};

struct GroupRecord {
  qint64 GroupUserId = 0;
  QString GroupName;
  QString Comment;
};

// A statement with its bound values, as the grids open it.
struct Statement {
  QString sql;
  QVariantList params;
};

// The refusal shown when a change would leave nobody able to reach the users
// and the permission editor.
QString LockOutText();

// The administrators' group ("مدير سيستم"): only its members change a user of
// that group in any way (delete, rename, move, password, picture), put a user
// into it, set another user's password, or change the group itself (rename,
// delete, its rights: see PermissionsStore).
constexpr qint64 kAdministratorsGroup = 1;
// The signed-in user's group as stored for CurrentUserId; 0, the group whose
// rights apply while nobody is signed in, when nobody is or his row is gone.
qint64 SignedInGroup();
// The signed-in user's stored group is the administrators' group.
bool SignedInIsAdministrator();
// The refusals of AdministratorsOnly and OwnGroup.
QString AdministratorsOnlyText();
QString OwnGroupText();

// ---- Users ------------------------------------------------------------------

// UserId, UserName, GroupUserId, Name, Family, GroupName of the users of the
// group, or of every user with UserId > 0 when groupId is 0. No password.
Statement UsersStatement(qint64 groupId);

std::optional<UserRecord> LoadUser(qint64 userId);
// The next free code: the largest UserId plus one (1 when there is none).
qint64 NextUserId();
// A user other than editUserId already has the code / the user name (for a
// new user, editUserId 0, any user counts).
bool UserIdTaken(qint64 code, qint64 editUserId);
bool UserNameTaken(const QString &userName, qint64 editUserId);

enum class SaveUserResult {
  Saved,
  CodeNotPositive,  // codes 0 and below are the program's own
  DuplicateCode,
  DuplicateName,
  PasswordRequired, // a new user without a password
  LocksOut,
  OwnGroup,           // the signed-in user changing his own group
  AdministratorsOnly, // an administrator's row, a user put into the administrators, or another's password,
                      // by a non-administrator
};

// Stores a new user (editUserId 0) or changes the user editUserId, whose code
// may change too. An empty password keeps the stored digest of an existing user.
// Whatever the window allowed, nobody changes his own group, and only a member
// of the administrators' group (as stored for CurrentUserId) changes a user of
// that group, puts a user into it or sets another user's password; nor puts a
// new or moved user into a group with a right his own group lacks. A row saved
// as stored, without a password, changes nothing and is not refused.
SaveUserResult SaveUser(const UserRecord &user, qint64 editUserId, const QString &password);

enum class DeleteUserResult { Deleted, SignedIn, LocksOut, AdministratorsOnly };
// Deletes the user unless it is the signed-in one, the last who can administer,
// or a user of the administrators' group while the signed-in user (as stored
// for CurrentUserId) is not one.
DeleteUserResult DeleteUser(qint64 userId, qint64 signedInUserId);

// Reads the signed-in user's row again into the signed-in user values (after
// the user edited his own record). Nothing changes when the row is gone.
void RefreshCurrentUser();

// ---- User pictures ------------------------------------------------------------

// The limits and the check every picture file goes through (common/pictures.h).
using TLib::kMaxPictureBytes;
using TLib::kMaxPictureSide;
using TLib::PictureCheck;
// Reads the file and checks that it is a JPEG picture (what the program shows
// user pictures from) within the limits; the bytes come back unchanged.
inline PictureCheck ReadPictureFile(const QString &path, QByteArray *bytes) {
  return TLib::ReadPictureFile(path, "JPEG", bytes);
}
// The reason shown to the user for a refused file (empty for Ok).
inline QString PictureCheckText(PictureCheck check) { return TLib::PictureCheckText(check, "JPEG"); }

enum class StorePictureResult { Stored, Failed, AdministratorsOnly };
// Stores the picture bytes (empty = no picture) in the user's row. Failed when
// the row is missing or the write fails; an administrator's picture is changed
// by administrators only.
StorePictureResult StoreUserPicture(qint64 userId, const QByteArray &bytes);

// ---- Groups -------------------------------------------------------------------

// Every group with GroupUserId > 0, in table order, for the choice boxes.
QVector<TLib::ListItem> UserGroups();
// GroupUserId, GroupName, Comment of every group with GroupUserId > 0.
Statement GroupsStatement();

std::optional<GroupRecord> LoadGroup(qint64 groupId);
qint64 NextGroupId();
bool GroupIdTaken(qint64 code, qint64 editGroupId);

enum class SaveGroupResult {
  Saved,
  CodeNotPositive,
  DuplicateCode,
  AdministratorsOnly, // the administrators' group changed, or a group put on its number, by a non-administrator
};
// Stores a new group (editGroupId 0 or less) or changes the group editGroupId.
// Only an administrator changes the administrators' group or stores a group on
// its number; its row saved as stored changes nothing and is not refused.
SaveGroupResult SaveGroup(const GroupRecord &group, qint64 editGroupId);

enum class DeleteGroupResult { Deleted, HasUsers, Reserved, AdministratorsOnly };
// Deletes a group no user belongs to, with its rights rows, so that a group
// created later on the same number starts without rights. Group 0 is kept; the
// administrators' group goes only at an administrator's hand.
DeleteGroupResult DeleteGroup(qint64 groupId);

} // namespace UsersStore
