// The signing and encryption the tax system's API asks for, on OpenSSL:
//   a JWS (compact, RS256 = RSASSA-PKCS1-v1_5 with SHA-256) with the protected
//   header {alg, typ: jose, x5c: [certificate], sigT, crit: [sigT]}, used for the
//   one-use token and for every invoice;
//   a JWE (compact, RSA-OAEP-256 + A256GCM) of a signed invoice to the server's
//   public key, with a fresh 256-bit key and 96-bit IV per invoice and the ASCII
//   of the encoded protected header as additional data.
// Keys never leave this file's objects in the clear except as the files the
// caller chose; nothing here logs.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

namespace Taxpayers {

QByteArray Base64Url(const QByteArray &data);
QByteArray FromBase64Url(const QByteArray &text);

// Why a key and certificate cannot be used (or stored).
enum class KeyProblem {
  None,
  NotKey,         // not a readable private key
  NeedsPassword,  // protected by a password and none was given
  WrongPassword,  // the password given does not open it
  NotRsa,
  NotCertificate, // no readable certificate
  Mismatch,       // the key does not belong to the certificate
  Unreadable,     // a file cannot be read
  NotStored,      // none in the private folder
  CannotWrite,    // the private folder or a file in it cannot be written
};

// The English reason for the command line ("the key does not match the certificate", ...).
QString KeyProblemText(KeyProblem problem);

// A PEM private key kept under a password (PKCS#8 "ENCRYPTED PRIVATE KEY" or
// the older "Proc-Type: 4,ENCRYPTED" form).
bool KeyPemProtected(const QByteArray &keyPem);

// A file that is not PEM text but a PKCS#12 bundle (.p12 / .pfx).
bool LooksLikePkcs12(const QByteArray &bytes);

// What a PEM certificate says of itself: its subject (the common name, else
// the whole name) and the last instant it is valid. ok false when unreadable.
struct CertificateInfo {
  bool ok = false;
  QString subject;
  QDateTime expiry;
};
CertificateInfo ReadCertificate(const QByteArray &certPem);

// A private key with its certificate.
class Signer {
public:
  ~Signer();
  Signer(Signer &&) noexcept;
  Signer &operator=(Signer &&) noexcept;

  // From PEM texts; password for an encrypted key (empty for none). None with
  // the reason in English for the log-free command line ("the key does not
  // match the certificate", ...) and as a problem the caller can word.
  static std::unique_ptr<Signer> FromPem(const QByteArray &keyPem, const QByteArray &certPem, const QByteArray &password,
                                         QString *why, KeyProblem *problem = nullptr);
  // From a PKCS#12 bundle: its key and the certificate belonging to it.
  static std::unique_ptr<Signer> FromPkcs12(const QByteArray &bundle, const QByteArray &password, QString *why,
                                            KeyProblem *problem = nullptr);

  // The key as PKCS#8 PEM, under the password with AES-256-CBC when one is
  // given, else in the clear; and the certificate as PEM.
  QByteArray keyPem(const QByteArray &password) const;
  QByteArray certificatePem() const;

  // The certificate, DER in standard base64, as x5c carries it.
  QByteArray certificateBase64() const;

  // The compact JWS of the payload, signed at the given instant (sigT).
  QByteArray sign(const QByteArray &payload, const QDateTime &at) const;

private:
  Signer();
  // What keeps the key and certificate held from working together (None when nothing).
  KeyProblem pairProblem() const;
  // This signer when it may be used; else none, with the reason.
  static std::unique_ptr<Signer> checked(std::unique_ptr<Signer> s, QString *why, KeyProblem *problem);
  struct Data;
  std::unique_ptr<Data> d;
};

// The compact JWE of plaintext to the server's key (the DER of its public key,
// as base64 in server-information), naming the key by kid. Empty when the key
// cannot be read.
QByteArray EncryptJwe(const QByteArray &plaintext, const QByteArray &publicKeyDer, const QString &kid);

// The reverse of both, for the loopback test server: the plaintext of a JWE
// to privateKeyPem; the payload of a JWS whose signature checks against the
// certificate in its own x5c (also given back). Empty when anything fails.
QByteArray DecryptJwe(const QByteArray &jwe, const QByteArray &privateKeyPem);
QByteArray VerifyJws(const QByteArray &jws, QByteArray *certificateBase64 = nullptr);

} // namespace Taxpayers
