/*
 * Hashes passwords with libsodium and checks a typed password against a stored text. Hashing and
 * digest checks first make sure the library is started, and verify() chooses how to compare by the
 * marker at the start of the stored text.
 */
#include "common/passworddigest.h"

#include "common/zverror.h"

#include <sodium.h>

namespace {
void ensureSodium() {
  // Runs once per process, and a failure is remembered too. sodium_init() returns 1 when already
  // started, hence the test for zero or more.
  static const bool ready = sodium_init() >= 0;
  if (!ready)
    throw ZvError(QStringLiteral("ESodiumError"), QStringLiteral("The cryptography library could not start"));
}
} // namespace

namespace PasswordDigest {

QString make(const QString &password) {
  ensureSodium();
  const QByteArray clear = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, clear.constData(), static_cast<unsigned long long>(clear.size()),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw ZvError(QStringLiteral("EOutOfMemory"), QStringLiteral("Not enough memory to protect the password"));
  return QString::fromLatin1(out);
}

bool isDigest(const QString &stored) { return stored.startsWith(QLatin1String(kMarker)); }

bool verify(const QString &password, const QString &stored, bool *needsUpgrade) {
  if (needsUpgrade)
    *needsUpgrade = false;
  if (!isDigest(stored)) {
    // An upgrade is asked for only on a match, so the caller then holds the right password to pass
    // to make().
    const bool same = password == stored;
    if (needsUpgrade)
      *needsUpgrade = same;
    return same;
  }
  ensureSodium();
  const QByteArray digest = stored.toLatin1();
  const QByteArray clear = password.toUtf8();
  // Salt and cost are read from the digest itself, so existing digests still verify if the limits
  // in make() change.
  return crypto_pwhash_str_verify(digest.constData(), clear.constData(),
                                  static_cast<unsigned long long>(clear.size())) == 0;
}

} // namespace PasswordDigest
