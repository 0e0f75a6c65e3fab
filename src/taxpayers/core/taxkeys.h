// The taxpayer's private key and certificate for the tax system: kept as PEM
// files in the program folder's private folder "Taxpayers" (the folder 0700,
// each file 0600), never in the database and never logged.
#pragma once

#include "taxpayers/core/taxcrypto.h"

#include <QString>
#include <memory>

namespace Taxpayers {

// <programFolder>/Taxpayers
QString PrivateFolder(const QString &programFolder);

// Reads both PEM files, checks that the key belongs to the certificate and
// stores copies in the private folder (each replaced whole). Empty on success,
// else the reason in English ("the key does not match the certificate",
// "cannot read KEYFILE: ..."); nothing is stored then. A key under a password
// is stored as it is; password opens it for the check only.
QString StoreKeyAndCertificate(const QString &keyFile, const QString &certFile, const QString &programFolder,
                               const QByteArray &password = QByteArray());

// The stored key and certificate; none with the reason when there are none or
// they do not open (a protected key needs its password).
std::unique_ptr<Signer> LoadSigner(const QString &programFolder, const QByteArray &password, QString *why);

} // namespace Taxpayers
