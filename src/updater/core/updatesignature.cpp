/*
 * Verifies and creates the signatures of update archives with libsodium's multi-part signing
 * calls. Both directions share one path: hashFile feeds the archive in pieces into a signing
 * state, and a final call either checks that state against a signature and public key or makes a
 * signature with the secret key. Both ask sodiumReady first. A check ends in a Check value, which
 * CheckText turns into log text.
 */
#include "updater/core/updatesignature.h"

#include <QFile>

#include <cctype>

#include <sodium.h>

namespace UpdateSignature {

// Lets the header state the key size without including sodium.h; a mismatch stops the build.
static_assert(kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);

namespace {

// sodium_init() returns 0 the first time, 1 when already done and -1 on failure. The static keeps
// the first answer for later calls.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Feeds the file to the pre-hash in pieces; false when it cannot be read.
bool hashFile(const QString &path, crypto_sign_state *state) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  for (;;) {
    const qint64 got = file.read(buffer.data(), buffer.size());
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    crypto_sign_update(state, reinterpret_cast<const unsigned char *>(buffer.constData()),
                       static_cast<unsigned long long>(got));
  }
}

} // namespace

QByteArray FromHex(const QByteArray &text, int bytes) {
  const QByteArray hex = text.trimmed();
  if (hex.size() != 2 * bytes)
    return {};
  // QByteArray::fromHex() skips characters that are not hex digits, so damaged text would decode
  // to a shorter value instead of being refused.
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return {};
  return QByteArray::fromHex(hex);
}

Check VerifyFile(const QString &archivePath, const QByteArray &signatureText, const QByteArray &publicKey) {
  // Key and signature text are judged before the archive is read. With neither a key nor a
  // signature the answer is therefore NoKey, not Missing.
  if (!sodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
    return Check::NoKey;
  if (signatureText.trimmed().isEmpty())
    return Check::Missing;
  QByteArray signature = FromHex(signatureText, crypto_sign_BYTES);
  if (signature.isEmpty())
    return Check::Malformed;
  crypto_sign_state state;
  crypto_sign_init(&state);
  if (!hashFile(archivePath, &state))
    return Check::Unreadable;
  const int rc = crypto_sign_final_verify(&state, reinterpret_cast<unsigned char *>(signature.data()),
                                          reinterpret_cast<const unsigned char *>(publicKey.constData()));
  return rc == 0 ? Check::Good : Check::Bad;
}

Check VerifyFile(const QString &archivePath, const QString &signaturePath, const QByteArray &publicKey) {
  QFile file(signaturePath);
  // Keeps the order of the other overload: a key of the wrong size outranks a signature file that
  // cannot be opened.
  if (!file.open(QIODevice::ReadOnly))
    return publicKey.size() == crypto_sign_PUBLICKEYBYTES ? Check::Missing : Check::NoKey;
  // A signature is 128 hex digits; anything much longer is not one.
  return VerifyFile(archivePath, file.read(1024), publicKey);
}

QString CheckText(Check check) {
  switch (check) {
  case Check::Good:
    return QStringLiteral("The update's signature is valid");
  case Check::NoKey:
    return QStringLiteral("No update key was set when this program was built");
  case Check::Missing:
    return QStringLiteral("The update has no signature");
  case Check::Malformed:
    return QStringLiteral("The update's signature is not valid text");
  case Check::Bad:
    return QStringLiteral("The update's signature does not match the archive");
  case Check::Unreadable:
    return QStringLiteral("The update archive cannot be read");
  }
  return {};
}

void GenerateKeyPair(QByteArray *publicKey, QByteArray *secretKey) {
  sodiumReady();
  // The library writes straight into both arrays, so they need their full size first.
  publicKey->resize(crypto_sign_PUBLICKEYBYTES);
  secretKey->resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey->data()),
                      reinterpret_cast<unsigned char *>(secretKey->data()));
}

QByteArray SignFile(const QString &archivePath, const QByteArray &secretKey, QString *error) {
  if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES) {
    *error = QStringLiteral("The secret key is not valid");
    return {};
  }
  crypto_sign_state state;
  crypto_sign_init(&state);
  if (!hashFile(archivePath, &state)) {
    *error = QStringLiteral("Cannot read %1").arg(archivePath);
    return {};
  }
  QByteArray signature(crypto_sign_BYTES, '\0');
  crypto_sign_final_create(&state, reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                           reinterpret_cast<const unsigned char *>(secretKey.constData()));
  // VerifyFile accepts this text as it is, because FromHex trims the line end.
  return signature.toHex() + '\n';
}

} // namespace UpdateSignature
