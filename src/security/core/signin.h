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
// A user whose stored password is empty signs in with an empty password only;
// he, and a user listed in PasswordRenewal (the shipped first administrator),
// is signed in with PasswordChangeRequired set: he chooses a new password
// before anything else.
bool SignIn(const QString &userName, const QString &password);

// Replaces every clear password still stored (the shipped administrator's
// initial one, or one left by an older database) by its digest, each with its
// own salt. Run at every start once the database is open; does nothing when
// every stored password is a digest. Throws ZvError when the write fails.
void DigestClearPasswords();

// Marks every Login row of the user invalid (Valid = 0).
void InvalidateLogins(qint64 userId);

// Invalidates the signed-in user's Login rows, then clears the signed-in user
// values. The values are cleared even when the database write fails; the error
// is rethrown afterwards.
void SignOut();

// Clears every signed-in user value.
void ClearCurrentUser();

enum class PasswordChange {
  Saved,
  WrongOldPassword,
  Mismatch,
  EmptyPassword, // an empty new password is never taken
  NotAllowed,    // another user's password, by someone not in the administrators' group
  SameAsOld,     // a password that must be renewed, "renewed" to itself
};
// Checks that the password is the signed-in user's own (or the signed-in user
// is an administrator), the old password against the user's row, that new and
// repeat are equal and not empty, then stores the digest of the new password
// and ends a required renewal. Nothing is written unless the result is Saved.
// A failing write throws ZvError and leaves the row as it was.
PasswordChange ChangePassword(qint64 userId, const QString &oldPassword, const QString &newPassword,
                              const QString &repeatPassword);

} // namespace SignIn
