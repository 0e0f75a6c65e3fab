/*
 * Reads and stores users, their pictures and user groups, and decides who may change them. Rights
 * are judged by the group stored in the database for CurrentUserId, not by CurrentGroupId.
 * SaveUser and DeleteUser run their checks and their write together inside
 * PermissionsStore::WriteKeepingAdministration, and a false from it becomes LocksOut. SaveGroup
 * and DeleteGroup use a plain Transaction and commit only after every check has passed.
 */
#include "security/core/users_store.h"

#include "common/connection.h"
#include "common/passworddigest.h"
#include "common/pictures.h"
#include "common/zverror.h"
#include "security/core/permissions_store.h"
#include "security/core/securityvalues.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSqlQuery>
#include <algorithm>

namespace UsersStore {

namespace {

// The LEFT JOIN keeps a user in the list even when his group has no row; GroupName is then null.
// The blank at the end is needed because a WHERE is appended directly.
const char *const kUserColumns = "SELECT u.UserId, u.UserName, u.GroupUserId, u.Name, u.Family, g.GroupName "
                                 "FROM Users u LEFT JOIN GroupUser g ON g.GroupUserId = u.GroupUserId ";

// An empty comment is stored as NULL. LoadGroup reads NULL back as an empty string, so the
// comparison in SaveGroup sees no difference between the two.
QVariant textOrNull(const QString &text) {
  return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// The group a user belongs to as stored; nullopt when there is no such user.
std::optional<qint64> storedGroupOf(qint64 userId) {
  const QVariant group =
      TLib::ScalarQuery(QStringLiteral("SELECT GroupUserId FROM Users WHERE UserId = ?"), {userId});
  // A user whose group is NULL is treated like a missing user, and so never counts as an
  // administrator.
  if (!group.isValid() || group.isNull())
    return std::nullopt;
  return group.toLongLong();
}

// The password is not part of the record, so a caller must ask separately whether a new one was
// given.
bool sameRow(const UserRecord &a, const UserRecord &b) {
  return a.UserId == b.UserId && a.UserName == b.UserName && a.GroupUserId == b.GroupUserId && a.Name == b.Name &&
         a.Family == b.Family;
}

// A user of the administrators' group, as stored, is changed by administrators
// only; so is a user put into that group.
bool storedAdministrator(qint64 userId) {
  const std::optional<qint64> group = storedGroupOf(userId);
  return group && *group == kAdministratorsGroup;
}

// Who may make the change, decided on the stored rows of the signed-in user and
// the user changed, whatever the window allowed.
SaveUserResult mayChange(const UserRecord &user, qint64 editUserId, bool newPassword) {
  // Saved here means only that the change is allowed; SaveUser does the writing. The order of the
  // tests matters: one's own group is tested before the administrators' free pass, and the later
  // tests count on the earlier ones having returned.
  const bool administrator = SignedInIsAdministrator();
  const bool intoAdministrators = user.GroupUserId == kAdministratorsGroup;
  // A new user, or one moved to another group, is given no right beyond the
  // signed-in user's own: else he could sign in as that user and have them.
  if (editUserId == 0)
    return !administrator && (intoAdministrators || !PermissionsStore::WithinSignedInRights(user.GroupUserId))
               ? SaveUserResult::AdministratorsOnly
               : SaveUserResult::Saved;
  const std::optional<UserRecord> stored = LoadUser(editUserId);
  const bool self = CurrentUserId != 0 && editUserId == CurrentUserId;
  // Holds for administrators too: one who saves his own row with group 2 in place of 1 gets
  // OwnGroup.
  if (self && stored && stored->GroupUserId != user.GroupUserId)
    return SaveUserResult::OwnGroup;
  if (administrator)
    return SaveUserResult::Saved;
  if (stored && stored->GroupUserId == kAdministratorsGroup) {
    // Saving his row unchanged changes nothing and stays allowed.
    return newPassword || !sameRow(*stored, user) ? SaveUserResult::AdministratorsOnly : SaveUserResult::Saved;
  }
  // The stored user is no administrator from here on, so this catches the move of an ordinary user
  // into group 1.
  if (intoAdministrators)
    return SaveUserResult::AdministratorsOnly;
  // Only a move is measured against the signed-in user's rights. Going from group 3 to 4 is
  // checked; renaming a user who stays in 3 is not.
  if (stored && stored->GroupUserId != user.GroupUserId &&
      !PermissionsStore::WithinSignedInRights(user.GroupUserId))
    return SaveUserResult::AdministratorsOnly;
  if (newPassword && !self)
    return SaveUserResult::AdministratorsOnly;
  return SaveUserResult::Saved;
}

} // namespace

qint64 SignedInGroup() {
  if (CurrentUserId == 0)
    return 0;
  // A deleted row gives 0, which differs from the administrators' group 1, so a signed-in user
  // whose row is gone loses administrator rights at the next check.
  return storedGroupOf(CurrentUserId).value_or(0);
}

bool SignedInIsAdministrator() {
  return SignedInGroup() == kAdministratorsGroup;
}

QString AdministratorsOnlyText() {
  return QStringLiteral("این تغییر فقط از دست کاربران گروه «مدير سيستم» برمی‌آید.");
}

QString OwnGroupText() {
  return QStringLiteral("گروه کاربری خودتان را نمی‌توانید تغییر دهید.");
}

QString LockOutText() {
  return QStringLiteral("این تغییر انجام نشد: پس از آن هیچ کاربری به لیست کاربران و تنظیم دسترسی‌ها "
                        "راه نخواهد داشت.");
}

// ---- Users ------------------------------------------------------------------

Statement UsersStatement(qint64 groupId) {
  // Here 0 means no filter, not the users of group 0. The UserId > 0 condition applies to this
  // full list only.
  if (groupId == 0)
    return {QLatin1String(kUserColumns) + QStringLiteral("WHERE u.UserId > 0 ORDER BY u.UserId"), {}};
  return {QLatin1String(kUserColumns) + QStringLiteral("WHERE u.GroupUserId = ? ORDER BY u.UserId"), {groupId}};
}

std::optional<UserRecord> LoadUser(qint64 userId) {
  auto query = TLib::RunQuery(
      QStringLiteral("SELECT UserId, UserName, GroupUserId, Name, Family FROM Users WHERE UserId = ?"), {userId});
  // The query comes back already standing on its first row, so next() must not be called; not
  // valid means no such user.
  if (!query->isValid())
    return std::nullopt;
  return UserRecord{query->value(0).toLongLong(), query->value(1).toString(), query->value(2).toLongLong(),
                    query->value(3).toString(), query->value(4).toString()};
}

qint64 NextUserId() {
  // Raised to at least 1 because SaveUser refuses lower codes: if the key query yields -2, the
  // proposal is 1.
  return std::max<qint64>(1, TLib::NewMaxKey(QStringLiteral("UserId"), QStringLiteral("Users")));
}

bool UserIdTaken(qint64 code, qint64 editUserId) {
  // A user's own code is not looked up: user 7 saved as 7 passes at once, saved as 9 the table is
  // asked.
  return code != editUserId && TLib::CheckExistValue(QStringLiteral("UserId"), QStringLiteral("Users"), code);
}

bool UserNameTaken(const QString &userName, qint64 editUserId) {
  // With editUserId 0 the part "? = 0" is true for every row, so any user of that name counts;
  // otherwise the edited user's own row is left out.
  return TLib::ScalarQuery(
             QStringLiteral("SELECT COUNT(*) FROM Users WHERE UserName = ? AND (? = 0 OR UserId <> ?)"),
             {userName, editUserId, editUserId})
             .toLongLong() != 0;
}

SaveUserResult SaveUser(const UserRecord &user, qint64 editUserId, const QString &password) {
  const bool isNew = editUserId == 0;
  if (user.UserId < 1)
    return SaveUserResult::CodeNotPositive;
  if (isNew && password.isEmpty())
    return SaveUserResult::PasswordRequired;
  // The digest is made before the write lock is taken: hashing takes a while.
  const QString digest = password.isEmpty() ? QString() : PasswordDigest::make(password);

  // Set from inside the callback below, where a return leaves only the callback. A refusal
  // therefore travels in this variable, and each one returns before anything is written.
  SaveUserResult result = SaveUserResult::Saved;
  const bool kept = PermissionsStore::WriteKeepingAdministration([&] {
    // Checked again under the write lock: the editor's checks may be stale.
    if (UserIdTaken(user.UserId, isNew ? 0 : editUserId)) {
      result = SaveUserResult::DuplicateCode;
      return;
    }
    if (UserNameTaken(user.UserName, editUserId)) {
      result = SaveUserResult::DuplicateName;
      return;
    }
    // An empty digest stands for a password left alone, so mayChange can let an unchanged
    // administrator's row through.
    result = mayChange(user, editUserId, !digest.isEmpty());
    if (result != SaveUserResult::Saved)
      return;
    if (isNew) {
      TLib::ExecSql(QStringLiteral("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {user.UserId, user.UserName, digest, user.GroupUserId, user.Name, user.Family});
    } else if (digest.isEmpty()) {
      // Password is left out so the stored digest stays. The WHERE takes the old code because the
      // code itself may change: for 7 to 9 it sets UserId = 9 where UserId = 7.
      TLib::UpdateOne(QStringLiteral("UPDATE Users SET UserId = ?, UserName = ?, GroupUserId = ?, Name = ?, Family = ? "
                               "WHERE UserId = ?"),
                {user.UserId, user.UserName, user.GroupUserId, user.Name, user.Family, editUserId});
    } else {
      TLib::UpdateOne(QStringLiteral("UPDATE Users SET UserId = ?, UserName = ?, Password = ?, GroupUserId = ?, "
                               "Name = ?, Family = ? WHERE UserId = ?"),
                {user.UserId, user.UserName, digest, user.GroupUserId, user.Name, user.Family, editUserId});
      // A password the user chose himself ends a renewal asked of him.
      if (editUserId == CurrentUserId)
        TLib::ExecSql(QStringLiteral("DELETE FROM PasswordRenewal WHERE UserId = ?"), {user.UserId});
    }
  });
  // Tested before result, which may still say Saved although the change was turned down as a
  // lock-out.
  if (!kept)
    return SaveUserResult::LocksOut;
  return result;
}

DeleteUserResult DeleteUser(qint64 userId, qint64 signedInUserId) {
  // The test against 0 keeps "nobody signed in" from counting as a signed-in user with code 0.
  if (userId == signedInUserId && signedInUserId != 0)
    return DeleteUserResult::SignedIn;
  DeleteUserResult result = DeleteUserResult::Deleted;
  const bool kept = PermissionsStore::WriteKeepingAdministration([&] {
    // Asked within the guarded write, so the answer belongs to the same state of the rows as the
    // delete.
    if (storedAdministrator(userId) && !SignedInIsAdministrator()) {
      result = DeleteUserResult::AdministratorsOnly;
      return;
    }
    TLib::ExecSql(QStringLiteral("DELETE FROM Users WHERE UserId = ?"), {userId});
  });
  return kept ? result : DeleteUserResult::LocksOut;
}

void RefreshCurrentUser() {
  const std::optional<UserRecord> user = LoadUser(CurrentUserId);
  if (!user)
    return;
  // These values must keep the form SignIn gives them, such as the full name with one blank and
  // the group as decimal text, since the windows read them without knowing which of the two filled
  // them.
  CurrentUserName = user->UserName;
  CurrentUserFirstName = user->Name;
  CurrentUserFamily = user->Family;
  CurrentUserFullName = user->Name + QLatin1Char(' ') + user->Family;
  CurrentGroupId = QString::number(user->GroupUserId);
  const QVariant groupName = TLib::ScalarQuery(
      QStringLiteral("SELECT GroupName FROM GroupUser WHERE GroupUserId = ?"), {user->GroupUserId});
  // Also covers a group without a row: the scalar is then null and the name becomes empty.
  CurrentGroupName = groupName.isNull() ? QString() : groupName.toString();
}

// ---- User pictures ------------------------------------------------------------

StorePictureResult StoreUserPicture(qint64 userId, const QByteArray &bytes) {
  // SavePic would insert a row for a missing user; a user's picture needs the user.
  try {
    // A database error in these checks is reported as Failed instead of being thrown, so a picture
    // is not stored when the rights could not be read.
    if (!TLib::CheckExistValue(QStringLiteral("UserId"), QStringLiteral("Users"), userId))
      return StorePictureResult::Failed;
    if (storedAdministrator(userId) && !SignedInIsAdministrator())
      return StorePictureResult::AdministratorsOnly;
  } catch (const ZvError &) {
    return StorePictureResult::Failed;
  }
  return TLib::SavePic(bytes, QStringLiteral("Users"), QStringLiteral("Pic"), QStringLiteral("UserId"), userId)
             ? StorePictureResult::Stored
             : StorePictureResult::Failed;
}

// ---- Groups -------------------------------------------------------------------

QVector<TLib::ListItem> UserGroups() {
  QSqlQuery query =
      TLib::PrepareAndRun(QStringLiteral("SELECT GroupUserId, GroupName FROM GroupUser WHERE GroupUserId > 0"));
  QVector<TLib::ListItem> items;
  while (query.next())
    items.append({query.value(0).toLongLong(), query.value(1).toString()});
  return items;
}

Statement GroupsStatement() {
  return {QStringLiteral("SELECT GroupUserId, GroupName, Comment FROM GroupUser WHERE GroupUserId > 0"), {}};
}

std::optional<GroupRecord> LoadGroup(qint64 groupId) {
  auto query = TLib::RunQuery(
      QStringLiteral("SELECT GroupUserId, GroupName, Comment FROM GroupUser WHERE GroupUserId = ?"), {groupId});
  if (!query->isValid())
    return std::nullopt;
  return GroupRecord{query->value(0).toLongLong(), query->value(1).toString(), query->value(2).toString()};
}

qint64 NextGroupId() {
  // At least 1, the lowest code SaveGroup accepts.
  return std::max<qint64>(1, TLib::NewMaxKey(QStringLiteral("GroupUserId"), QStringLiteral("GroupUser")));
}

bool GroupIdTaken(qint64 code, qint64 editGroupId) {
  return code != editGroupId &&
         TLib::CheckExistValue(QStringLiteral("GroupUserId"), QStringLiteral("GroupUser"), code);
}

SaveGroupResult SaveGroup(const GroupRecord &group, qint64 editGroupId) {
  // Any number below 1 means a new group, unlike SaveUser, where only 0 means a new user.
  const bool isNew = editGroupId < 1;
  if (group.GroupUserId < 1)
    return SaveGroupResult::CodeNotPositive;
  Transaction transaction;
  if (GroupIdTaken(group.GroupUserId, isNew ? 0 : editGroupId))
    return SaveGroupResult::DuplicateCode;
  // Both the new and the old number are tested: turning group 5 into 1 and turning group 1 into 5
  // each count as touching the administrators' group.
  const bool administrators = group.GroupUserId == kAdministratorsGroup || editGroupId == kAdministratorsGroup;
  if (administrators && !SignedInIsAdministrator()) {
    // Saving its row unchanged changes nothing and stays allowed.
    const std::optional<GroupRecord> stored = isNew ? std::nullopt : LoadGroup(editGroupId);
    // For a new group there is no stored row to compare with, so a non-administrator cannot create
    // a group on number 1.
    if (!stored || stored->GroupUserId != group.GroupUserId || stored->GroupName != group.GroupName ||
        stored->Comment != group.Comment)
      return SaveGroupResult::AdministratorsOnly;
  }
  if (isNew) {
    TLib::ExecSql(QStringLiteral("INSERT INTO GroupUser (GroupUserId, GroupName, Comment) VALUES (?, ?, ?)"),
                  {group.GroupUserId, group.GroupName, textOrNull(group.Comment)});
  } else {
    // A group that users or rights refer to keeps its number: the references refuse it.
    TLib::UpdateOne(QStringLiteral("UPDATE GroupUser SET GroupUserId = ?, GroupName = ?, Comment = ? WHERE GroupUserId = ?"),
              {group.GroupUserId, group.GroupName, textOrNull(group.Comment), editGroupId});
  }
  transaction.commit();
  return SaveGroupResult::Saved;
}

DeleteGroupResult DeleteGroup(qint64 groupId) {
  // Group 0 supplies the rights that apply while nobody is signed in.
  if (groupId == 0)
    return DeleteGroupResult::Reserved;
  Transaction transaction;
  if (groupId == kAdministratorsGroup && !SignedInIsAdministrator())
    return DeleteGroupResult::AdministratorsOnly;
  // Checked inside the transaction that deletes, so the answer still holds when the rows go.
  if (TLib::CheckExistValue(QStringLiteral("GroupUserId"), QStringLiteral("Users"), groupId))
    return DeleteGroupResult::HasUsers;
  // The rights rows go before the group row they refer to; the other way round the references
  // could refuse the delete. The single commit makes the three deletes take effect together.
  TLib::ExecSql(QStringLiteral("DELETE FROM SecurityAction WHERE GroupUserId = ?"), {groupId});
  TLib::ExecSql(QStringLiteral("DELETE FROM SecurityForm WHERE GroupUserId = ?"), {groupId});
  TLib::ExecSql(QStringLiteral("DELETE FROM GroupUser WHERE GroupUserId = ?"), {groupId});
  transaction.commit();
  return DeleteGroupResult::Deleted;
}

} // namespace UsersStore
