// The taxpayer's private key and certificate for the tax system: kept as PEM
// files in the program folder's private folder "Taxpayers" (the folder 0700,
// each file 0600), never in the database and never logged. A key kept under a
// password stays so; its password is asked for by whoever uses it and is
// never written anywhere.
#pragma once

#include "taxpayers/core/taxcrypto.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace Taxpayers {

// <programFolder>/Taxpayers
QString PrivateFolder(const QString &programFolder);

// What storing, opening or rewriting the key came to.
struct KeyResult {
  KeyProblem problem = KeyProblem::None;
  QString file;   // the file a problem is about, when it is about one
  QString detail; // the system's own words on a file that cannot be read or written
  bool ok() const { return problem == KeyProblem::None; }
  // "the key does not match the certificate", "cannot read FILE: ..."
  QString english() const;
  // The same for the windows, in Persian.
  QString persian() const;
};

// Reads the chosen files, checks that the key belongs to the certificate and
// stores copies in the private folder (each replaced whole). keyFile is a PEM
// private key with certFile its PEM certificate, or a PKCS#12 bundle (.p12,
// .pfx) holding both, certFile then empty (or ignored). A protected key needs
// its password for the check; it is stored under the same password (a PEM
// key as it is, a bundle's key as PKCS#8 under the bundle's password).
// Nothing is stored when anything is wrong.
KeyResult StoreKey(const QString &keyFile, const QString &certFile, const QString &programFolder,
                   const QByteArray &password = QByteArray());
// The file is a PKCS#12 bundle (it holds the certificate too); false for PEM
// and for a file that cannot be read.
bool IsPkcs12File(const QString &path);

// The same with the English reason only (empty on success), for the command line.
QString StoreKeyAndCertificate(const QString &keyFile, const QString &certFile, const QString &programFolder,
                               const QByteArray &password = QByteArray());

// What the private folder holds, for the settings page and the senders.
struct StoredKey {
  bool stored = false;    // both files are there
  bool protectedByPassword = false;
  QString subject;        // the certificate's, when it could be read
  QDateTime expiry;
};
StoredKey ReadStoredKey(const QString &programFolder);

// The stored key and certificate; none with the reason when there are none or
// they do not open (a protected key needs its password).
std::unique_ptr<Signer> LoadSigner(const QString &programFolder, const QByteArray &password, QString *why,
                                   KeyResult *result = nullptr);

// Rewrites the stored key without its password, for runs nobody attends
// (anyone who can read the private folder can then sign as the taxpayer).
// The file is replaced whole and is the owner's only from the start.
KeyResult UnprotectStoredKey(const QString &programFolder, const QByteArray &password);

// The key's password from a file, for runs nobody attends: its first line
// (without the line end). Refused with the reason in English unless the file
// is a regular file of this user's own that neither group nor others may
// read or write (mode 0600 or 0400).
std::optional<QByteArray> ReadPasswordFile(const QString &path, QString *why);

} // namespace Taxpayers
