// Stored form of user passwords: an Argon2id digest text with its own random salt
// ("$argon2id$..."). A stored value without that marker is a clear password
// written before digests were used: it is compared exactly and should be replaced.
#pragma once

#include <QString>

namespace PasswordDigest {

inline const char *const kMarker = "$argon2id$";

// The digest text of a password. Throws ZvError when hashing fails (out of memory).
QString make(const QString &password);
bool isDigest(const QString &stored);
// True when the password matches the stored value; needsUpgrade tells that the
// stored value is a clear legacy password which should be replaced by make().
bool verify(const QString &password, const QString &stored, bool *needsUpgrade = nullptr);

} // namespace PasswordDigest
