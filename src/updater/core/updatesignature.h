// Signed updates: the maker signs each update archive with an Ed25519 key
// (pre-hashed, so large archives are read in pieces) and publishes the
// signature as hex text beside it (archive address + ".sig"). The updater
// installs an archive only when the signature verifies against the public key
// set at build time.
#pragma once

#include <QByteArray>
#include <QString>

namespace UpdateSignature {

enum class Check {
  Good,
  NoKey,     // no valid public key to check against
  Missing,   // no signature
  Malformed, // a signature that is not 128 hex digits
  Bad,       // the signature does not match the archive and the key
  Unreadable // the archive cannot be read
};

// Size of a public key (the trusted one is the program's: updater/trustedkey.h).
inline constexpr int kPublicKeyBytes = 32;

// Decodes hex text (blanks and line ends around it ignored) of exactly
// `bytes` bytes; empty when the text is anything else.
QByteArray FromHex(const QByteArray &text, int bytes);

// Checks the signature text (as published: hex, a trailing line end allowed)
// of the archive file against the 32-byte public key.
Check VerifyFile(const QString &archivePath, const QByteArray &signatureText, const QByteArray &publicKey);
// The same with the signature read from a file; Missing when there is none.
Check VerifyFile(const QString &archivePath, const QString &signaturePath, const QByteArray &publicKey);

// Log text for a failed check.
QString CheckText(Check check);

// The maker's side. A new key pair: 32-byte public and 64-byte secret key.
void GenerateKeyPair(QByteArray *publicKey, QByteArray *secretKey);
// The signature text of an archive (hex and a line end); empty with *error set
// on failure.
QByteArray SignFile(const QString &archivePath, const QByteArray &secretKey, QString *error);

} // namespace UpdateSignature
