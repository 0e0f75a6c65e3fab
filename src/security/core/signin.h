// Signing in and out, and changing one's password. Passwords are checked with
// PasswordDigest; a clear password left by an older database is accepted once
// and replaced by its digest at that sign-in.
#pragma once

#include <QString>

namespace SignIn {

// Looks the user name up (bound, never pasted into the SQL) and signs in the first
// row whose password verifies: fills the signed-in user values and the group
// name. False, with the values cleared, when no row verifies. Database errors
// throw ZvError with the values cleared: a sign-in is all or nothing.
bool SignIn(const QString &userName, const QString &password);

// Marks every Login row of the user invalid (Valid = 0).
void InvalidateLogins(qint64 userId);

// Invalidates the signed-in user's Login rows, then clears the signed-in user
// values. The values are cleared even when the database write fails; the error
// is rethrown afterwards.
void SignOut();

// Clears every signed-in user value.
void ClearCurrentUser();

enum class PasswordChange { Saved, WrongOldPassword, Mismatch };
// Checks the old password against the user's row, then that new and repeat are
// equal, then stores the digest of the new password. Nothing is written unless
// the result is Saved. A failing write throws ZvError and leaves the row as it was.
PasswordChange ChangePassword(qint64 userId, const QString &oldPassword, const QString &newPassword,
                              const QString &repeatPassword);

} // namespace SignIn
