// Key pairs and self-signed certificates made on the spot for the tax-system
// tests (RSA 2048, OpenSSL); nothing of them is shipped.
#pragma once

#include <QByteArray>

namespace TaxTestKeys {

struct Pair {
  QByteArray keyPem;       // the private key, PKCS#8 PEM
  QByteArray certPem;      // a self-signed certificate of it
  QByteArray publicKeyDer; // SubjectPublicKeyInfo, DER
};

// A fresh pair; with a password the key PEM is encrypted (AES-256-CBC).
Pair Make(const QByteArray &password = QByteArray());

// The pair's key and certificate as a PKCS#12 bundle (DER) under the password
// (none when empty). keyPassword opens the pair's key PEM.
QByteArray Pkcs12(const Pair &pair, const QByteArray &password, const QByteArray &keyPassword = QByteArray());

} // namespace TaxTestKeys
