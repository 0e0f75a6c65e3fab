/*
 * Checks passwords against the Users rows and keeps the signed-in user values in step with the
 * outcome. SignIn clears those values, tries the rows of the name, and sets the values only once
 * every read has succeeded; ChangePassword then relies on CurrentUserId to tell the user's own
 * password from another's. A row in PasswordRenewal, or an empty stored password, turns into
 * PasswordChangeRequired, which a saved change of one's own password ends. DigestClearPasswords
 * needs nobody signed in.
 */
#include "security/core/signin.h"

#include "common/connection.h"
#include "common/errorlog.h"
#include "common/passworddigest.h"
#include "common/records.h"
#include "common/zverror.h"
#include "security/core/securityvalues.h"
#include "security/core/users_store.h"

#include <QSqlQuery>
#include <QVector>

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

// The mere presence of a row is the mark, so ending a renewal means deleting the row, as
// ChangePassword does.
bool mustRenew(qint64 userId) {
  return TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM PasswordRenewal WHERE UserId = ?"), {userId})
             .toLongLong() != 0;
}
} // namespace

void DigestClearPasswords() {
  QVector<QPair<qint64, QString>> clear;
  QSqlQuery users = TLib::PrepareAndRun(QStringLiteral("SELECT UserId, Password FROM Users ORDER BY UserId"));
  while (users.next()) {
    const QString stored = users.value(1).toString();
    // Empty passwords are left empty: SignIn takes an empty one as the sign that the user must
    // still choose a password.
    if (!stored.isEmpty() && !PasswordDigest::isDigest(stored))
      clear.append({users.value(0).toLongLong(), stored});
  }
  users.finish();
  if (clear.isEmpty())
    return;
  // The digests are made before the write lock is taken: hashing takes a while.
  QVector<QString> digests;
  for (const auto &user : clear)
    digests.append(PasswordDigest::make(user.second));
  Transaction transaction;
  // The old clear value in the WHERE guards against a change since the read: if user 4 was read
  // with a clear password and has another one by now, the update matches no row and the newer
  // password stays.
  for (int i = 0; i < clear.size(); ++i)
    TLib::ExecSql(QStringLiteral("UPDATE Users SET Password = ? WHERE UserId = ? AND Password = ?"),
                  {digests[i], clear[i].first, clear[i].second});
  transaction.commit();
}

void ClearCurrentUser() {
  PasswordChangeRequired = false;
  CurrentUserId = 0;
  CurrentUserName.clear();
  CurrentUserFirstName.clear();
  CurrentUserFamily.clear();
  CurrentUserFullName.clear();
  CurrentGroupId.clear();
  CurrentGroupName.clear();
}

bool SignIn(const QString &userName, const QString &password) {
  // Cleared before the first read, so a wrong password and a throwing query both end with nobody
  // signed in.
  ClearCurrentUser();

  QSqlQuery users = TLib::PrepareAndRun(
      QStringLiteral("SELECT UserId, UserName, Password, GroupUserId, Name, Family FROM Users "
                     "WHERE UserName = ? ORDER BY UserId"),
      {userName});
  // Several rows may carry the same name. If users 4 and 9 share it and the password fits only 9,
  // row 4 is passed over and 9 is signed in; if it fits both, the lower UserId wins.
  while (users.next()) {
    bool needsUpgrade = false;
    const QString stored = users.value(2).toString();
    // A user without a password signs in with an empty one, only to choose one.
    if (stored.isEmpty() ? !password.isEmpty() : !PasswordDigest::verify(password, stored, &needsUpgrade))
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
    const bool renew = stored.isEmpty() || mustRenew(userId);

    CurrentUserId = userId;
    CurrentUserName = name;
    CurrentGroupId = QString::number(groupId);
    CurrentUserFirstName = firstName;
    CurrentUserFamily = family;
    CurrentUserFullName = firstName + QLatin1Char(' ') + family;
    CurrentGroupName = groupName.isNull() ? QString() : groupName.toString();
    PasswordChangeRequired = renew;
    // Comes last because the sign-in already stands; the new digest is only for the next one.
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
  // The id is copied first because clearing sets it to 0, and clearing precedes the write so that
  // a throwing write still leaves nobody signed in.
  const qint64 userId = CurrentUserId;
  ClearCurrentUser();
  InvalidateLogins(userId);
}

PasswordChange ChangePassword(qint64 userId, const QString &oldPassword, const QString &newPassword,
                              const QString &repeatPassword) {
  // Everyone may change his own password; another user's only an administrator.
  if (userId != CurrentUserId && !UsersStore::SignedInIsAdministrator())
    return PasswordChange::NotAllowed;
  const QVariant stored =
      TLib::ScalarQuery(QStringLiteral("SELECT Password FROM Users WHERE UserId = ?"), {userId});
  // An invalid value means there is no such user, answered like a wrong password. An administrator
  // changing another user's password must give that user's old one too.
  if (!stored.isValid() || !PasswordDigest::verify(oldPassword, stored.toString()))
    return PasswordChange::WrongOldPassword;
  if (newPassword != repeatPassword)
    return PasswordChange::Mismatch;
  if (newPassword.isEmpty())
    return PasswordChange::EmptyPassword;
  const bool renewing = mustRenew(userId);
  // The old password has been verified by now, so comparing the two clear texts tells whether the
  // stored password would stay the same. Without a pending renewal the same password is accepted.
  if (renewing && newPassword == oldPassword)
    return PasswordChange::SameAsOld;
  const QString digest = PasswordDigest::make(newPassword);
  Transaction transaction;
  TLib::ExecSql(QStringLiteral("UPDATE Users SET Password = ? WHERE UserId = ?"), {digest, userId});
  // In the same transaction as the new digest, so a renewal does not end without its new password.
  TLib::ExecSql(QStringLiteral("DELETE FROM PasswordRenewal WHERE UserId = ?"), {userId});
  transaction.commit();
  // An administrator who changes another user's password keeps his own flag as it is.
  if (userId == CurrentUserId)
    PasswordChangeRequired = false;
  return PasswordChange::Saved;
}

} // namespace SignIn
