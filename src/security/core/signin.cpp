/*
 * Checks passwords against the Users table and keeps the program-wide signed-in values in step
 * with the outcome. SignIn clears those values, tries the rows with the given name in UserId
 * order, and fills the values only after its last required read has succeeded. SignOut clears them
 * and marks the user's Login rows invalid, while ChangePassword works on the stored row alone and
 * leaves the values untouched.
 */
#include "security/core/signin.h"

#include "common/errorlog.h"
#include "common/passworddigest.h"
#include "common/records.h"
#include "common/zverror.h"
#include "security/core/securityvalues.h"

#include <QSqlQuery>

namespace SignIn {

namespace {
// Replaces a clear password by its digest. A failure keeps the clear value, so the
// next sign-in tries again; it is recorded but does not refuse this sign-in.
void upgradeStoredPassword(qint64 userId, const QString &password) {
  try {
    TLib::ExecSql(QStringLiteral("UPDATE Users SET Password = ? WHERE UserId = ?"),
                  {PasswordDigest::make(password), userId});
  } catch (const ZvError &error) {
    ErrorLog::append(ErrorLog::formatLine(error, QString(), QString()));
  }
}
} // namespace

void ClearCurrentUser() {
  CurrentUserId = 0;
  CurrentUserName.clear();
  CurrentUserFirstName.clear();
  CurrentUserFamily.clear();
  CurrentUserFullName.clear();
  CurrentGroupId.clear();
  CurrentGroupName.clear();
}

bool SignIn(const QString &userName, const QString &password) {
  // Clearing comes first, so a wrong password or a database error also ends a session that was
  // open before the call.
  ClearCurrentUser();

  QSqlQuery users = TLib::PrepareAndRun(
      QStringLiteral("SELECT UserId, UserName, Password, GroupUserId, Name, Family FROM Users "
                     "WHERE UserName = ? ORDER BY UserId"),
      {userName});
  while (users.next()) {
    bool needsUpgrade = false;
    // A row that does not verify is skipped, not final: if two rows share the name, the password
    // decides which one signs in.
    if (!PasswordDigest::verify(password, users.value(2).toString(), &needsUpgrade))
      continue;
    const qint64 userId = users.value(0).toLongLong();
    const QString name = users.value(1).toString();
    const qint64 groupId = users.value(3).toLongLong();
    const QString firstName = users.value(4).toString();
    const QString family = users.value(5).toString();
    users.finish();

    // Everything is read before anything is set: a failing read (it throws)
    // leaves nobody signed in rather than a user without a group.
    const QVariant groupName =
        TLib::ScalarQuery(QStringLiteral("SELECT GroupName FROM GroupUser WHERE GroupUserId = ?"), {groupId});

    CurrentUserId = userId;
    CurrentUserName = name;
    // The group is kept as decimal text, the form in which RightsStore takes it.
    CurrentGroupId = QString::number(groupId);
    CurrentUserFirstName = firstName;
    CurrentUserFamily = family;
    CurrentUserFullName = firstName + QStringLiteral("  ") + family;
    // A user whose group row is missing still signs in, with an empty group name.
    CurrentGroupName = groupName.isNull() ? QString() : groupName.toString();
    // The upgrade comes last, when the user is already signed in, and a ZvError from it is only
    // logged.
    if (needsUpgrade)
      upgradeStoredPassword(userId, password);
    return true;
  }
  return false;
}

void InvalidateLogins(qint64 userId) {
  TLib::ExecSql(QStringLiteral("UPDATE Login SET Valid = 0 WHERE UserID = ?"), {userId});
}

void SignOut() {
  // The id must be copied before the clearing sets it to 0, or the update would miss the user's
  // rows. Clearing before the write means that a throwing update still leaves nobody signed in.
  const qint64 userId = CurrentUserId;
  ClearCurrentUser();
  InvalidateLogins(userId);
}

// The old password is tested first, so a caller with a wrong one gets WrongOldPassword even when
// the two new entries differ. A user id without a row gives the same answer.
PasswordChange ChangePassword(qint64 userId, const QString &oldPassword, const QString &newPassword,
                              const QString &repeatPassword) {
  const QVariant stored =
      TLib::ScalarQuery(QStringLiteral("SELECT Password FROM Users WHERE UserId = ?"), {userId});
  if (!stored.isValid() || !PasswordDigest::verify(oldPassword, stored.toString()))
    return PasswordChange::WrongOldPassword;
  if (newPassword != repeatPassword)
    return PasswordChange::Mismatch;
  TLib::ExecSql(QStringLiteral("UPDATE Users SET Password = ? WHERE UserId = ?"),
                {PasswordDigest::make(newPassword), userId});
  return PasswordChange::Saved;
}

} // namespace SignIn
