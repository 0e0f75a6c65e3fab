/*
 * Generates an RSA key with a self-signed certificate in memory and returns them as plain byte
 * arrays, which Pkcs12() can parse again and bundle. The OpenSSL objects are freed before each
 * function returns, so a Pair owns nothing but its bytes.
 */
#include "taxtestkeys.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace TaxTestKeys {

namespace {

// Takes over the BIO and frees it. The bytes are copied first, because data points into the BIO's
// own buffer.
QByteArray bioBytes(BIO *bio) {
  char *data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  QByteArray out(data, int(n));
  BIO_free(bio);
  return out;
}

} // namespace

Pair Make(const QByteArray &password) {
  Pair pair;
  EVP_PKEY *key = EVP_RSA_gen(2048);
  X509 *cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  // 365 days from now, or 31536000 seconds.
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
  X509_set_pubkey(cert, key);
  X509_NAME *name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Test Taxpayer"), -1, -1, 0);
  // Issuer equal to subject makes it self-signed. Signing comes last, as the signature covers the
  // fields set above.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());

  BIO *keyBio = BIO_new(BIO_s_mem());
  if (password.isEmpty())
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
  else
    PEM_write_bio_PKCS8PrivateKey(keyBio, key, EVP_aes_256_cbc(), password.constData(), int(password.size()), nullptr,
                                  nullptr);
  pair.keyPem = bioBytes(keyBio);
  BIO *certBio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(certBio, cert);
  pair.certPem = bioBytes(certBio);
  // The first call only returns the length. The second writes and moves its pointer forward, hence
  // the separate p.
  const int n = i2d_PUBKEY(key, nullptr);
  pair.publicKeyDer.resize(n);
  auto *p = reinterpret_cast<unsigned char *>(pair.publicKeyDer.data());
  i2d_PUBKEY(key, &p);
  X509_free(cert);
  EVP_PKEY_free(key);
  return pair;
}

QByteArray Pkcs12(const Pair &pair, const QByteArray &password, const QByteArray &keyPassword) {
  BIO *keyBio = BIO_new_mem_buf(pair.keyPem.constData(), int(pair.keyPem.size()));
  // Read as a NUL-terminated passphrase. An empty one is still a non-null pointer, which keeps
  // OpenSSL from prompting on the terminal.
  EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, const_cast<char *>(keyPassword.constData()));
  BIO_free(keyBio);
  BIO *certBio = BIO_new_mem_buf(pair.certPem.constData(), int(pair.certPem.size()));
  X509 *cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  BIO_free(certBio);
  PKCS12 *p12 = PKCS12_create(password.constData(), "taxpayer", key, cert, nullptr, 0, 0,
                              0, 0, 0);
  QByteArray der;
  // If no bundle could be made, the result is an empty array.
  if (p12) {
    const int n = i2d_PKCS12(p12, nullptr);
    der.resize(n);
    auto *p = reinterpret_cast<unsigned char *>(der.data());
    i2d_PKCS12(p12, &p);
    PKCS12_free(p12);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return der;
}

} // namespace TaxTestKeys
