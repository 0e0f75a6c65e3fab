#include "taxpayers/core/taxcrypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace Taxpayers {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509 *c) const { X509_free(c); }
};
struct CtxFree {
  void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
struct MdFree {
  void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct CipherFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

struct BioFromBytes {
  explicit BioFromBytes(const QByteArray &bytes) : bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size()))) {}
  ~BioFromBytes() { BIO_free(bio); }
  BIO *bio;
};

int passwordCallback(char *buf, int size, int, void *user) {
  const QByteArray *password = static_cast<const QByteArray *>(user);
  const int n = std::min<int>(size, int(password->size()));
  memcpy(buf, password->constData(), size_t(n));
  return n;
}

QByteArray certDer(X509 *cert) {
  const int n = i2d_X509(cert, nullptr);
  if (n <= 0)
    return {};
  QByteArray der(n, Qt::Uninitialized);
  auto *p = reinterpret_cast<unsigned char *>(der.data());
  i2d_X509(cert, &p);
  return der;
}

QByteArray compactJson(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray rsaSha256(EVP_PKEY *key, const QByteArray &input) {
  std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
  size_t length = 0;
  if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestSign(md.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(input.constData()),
                     size_t(input.size())) != 1)
    return {};
  QByteArray signature(int(length), Qt::Uninitialized);
  if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                     reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size())) != 1)
    return {};
  signature.resize(int(length));
  return signature;
}

} // namespace

QByteArray Base64Url(const QByteArray &data) {
  return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray FromBase64Url(const QByteArray &text) {
  return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct Signer::Data {
  Key key;
  Cert cert;
};

Signer::Signer() : d(std::make_unique<Data>()) {}
Signer::~Signer() = default;
Signer::Signer(Signer &&) noexcept = default;
Signer &Signer::operator=(Signer &&) noexcept = default;

QString KeyProblemText(KeyProblem problem) {
  switch (problem) {
  case KeyProblem::None:
    return QString();
  case KeyProblem::NotKey:
    return QStringLiteral("the key is not a readable PEM private key");
  case KeyProblem::NeedsPassword:
    return QStringLiteral("the key is protected by a password");
  case KeyProblem::WrongPassword:
    return QStringLiteral("the password does not open the key");
  case KeyProblem::NotRsa:
    return QStringLiteral("the key is not an RSA key");
  case KeyProblem::NotCertificate:
    return QStringLiteral("the certificate is not a readable PEM certificate");
  case KeyProblem::Mismatch:
    return QStringLiteral("the key does not match the certificate");
  case KeyProblem::Unreadable:
    return QStringLiteral("cannot read the file");
  case KeyProblem::NotStored:
    return QStringLiteral("no key and certificate stored");
  case KeyProblem::CannotWrite:
    return QStringLiteral("cannot write the private folder");
  }
  return QString();
}

bool KeyPemProtected(const QByteArray &keyPem) {
  return keyPem.contains("-----BEGIN ENCRYPTED PRIVATE KEY-----") || keyPem.contains("Proc-Type: 4,ENCRYPTED");
}

bool LooksLikePkcs12(const QByteArray &bytes) {
  // DER: a SEQUENCE first, where a PEM file starts with text.
  return !bytes.isEmpty() && uchar(bytes.at(0)) == 0x30 && !bytes.contains("-----BEGIN");
}

namespace {

std::unique_ptr<Signer> refuse(KeyProblem what, QString *why, KeyProblem *problem) {
  if (why)
    *why = KeyProblemText(what);
  if (problem)
    *problem = what;
  ERR_clear_error();
  return nullptr;
}

// Bundles made by older tools are sealed with ciphers OpenSSL 3 keeps in its
// legacy provider; it is loaded (beside the default one) the first time a
// bundle does not open without it.
void loadLegacyCiphers() {
  static const bool loaded = [] {
    OSSL_PROVIDER_load(nullptr, "default");
    return OSSL_PROVIDER_load(nullptr, "legacy") != nullptr;
  }();
  (void)loaded;
}

} // namespace

std::unique_ptr<Signer> Signer::FromPem(const QByteArray &keyPem, const QByteArray &certPem, const QByteArray &password,
                                        QString *why, KeyProblem *problem) {
  std::unique_ptr<Signer> s(new Signer);
  {
    BioFromBytes bio(keyPem);
    QByteArray pass = password;
    s->d->key.reset(PEM_read_bio_PrivateKey(bio.bio, nullptr, passwordCallback, &pass));
    OPENSSL_cleanse(pass.data(), size_t(pass.size()));
  }
  if (!s->d->key) {
    if (KeyPemProtected(keyPem))
      return refuse(password.isEmpty() ? KeyProblem::NeedsPassword : KeyProblem::WrongPassword, why, problem);
    return refuse(KeyProblem::NotKey, why, problem);
  }
  {
    BioFromBytes bio(certPem);
    s->d->cert.reset(PEM_read_bio_X509(bio.bio, nullptr, nullptr, nullptr));
  }
  return checked(std::move(s), why, problem);
}

KeyProblem Signer::pairProblem() const {
  if (!d->key)
    return KeyProblem::NotKey;
  if (EVP_PKEY_get_base_id(d->key.get()) != EVP_PKEY_RSA)
    return KeyProblem::NotRsa;
  if (!d->cert)
    return KeyProblem::NotCertificate;
  if (X509_check_private_key(d->cert.get(), d->key.get()) != 1)
    return KeyProblem::Mismatch;
  return KeyProblem::None;
}

std::unique_ptr<Signer> Signer::checked(std::unique_ptr<Signer> s, QString *why, KeyProblem *problem) {
  const KeyProblem found = s->pairProblem();
  if (found != KeyProblem::None)
    return refuse(found, why, problem);
  if (problem)
    *problem = KeyProblem::None;
  return s;
}

std::unique_ptr<Signer> Signer::FromPkcs12(const QByteArray &bundle, const QByteArray &password, QString *why,
                                           KeyProblem *problem) {
  const auto *p = reinterpret_cast<const unsigned char *>(bundle.constData());
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, long(bundle.size())), &PKCS12_free);
  if (!p12)
    return refuse(KeyProblem::NotKey, why, problem);
  const QByteArray pass = password; // NUL-terminated for OpenSSL
  const char *passText = pass.isEmpty() ? nullptr : pass.constData();
  const int passLength = int(pass.size());
  if (PKCS12_mac_present(p12.get()) == 1 && PKCS12_verify_mac(p12.get(), passText, passLength) != 1 &&
      !(pass.isEmpty() && PKCS12_verify_mac(p12.get(), "", 0) == 1))
    return refuse(password.isEmpty() ? KeyProblem::NeedsPassword : KeyProblem::WrongPassword, why, problem);
  EVP_PKEY *key = nullptr;
  X509 *cert = nullptr;
  int opened = PKCS12_parse(p12.get(), pass.constData(), &key, &cert, nullptr);
  if (opened != 1) {
    ERR_clear_error();
    loadLegacyCiphers();
    opened = PKCS12_parse(p12.get(), pass.constData(), &key, &cert, nullptr);
  }
  std::unique_ptr<Signer> s(new Signer);
  s->d->key.reset(key);
  s->d->cert.reset(cert);
  if (opened != 1)
    return refuse(KeyProblem::NotKey, why, problem);
  return checked(std::move(s), why, problem);
}

QByteArray Signer::keyPem(const QByteArray &password) const {
  BIO *bio = BIO_new(BIO_s_mem());
  const bool ok = password.isEmpty()
                      ? PEM_write_bio_PKCS8PrivateKey(bio, d->key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1
                      : PEM_write_bio_PKCS8PrivateKey(bio, d->key.get(), EVP_aes_256_cbc(), password.constData(),
                                                      int(password.size()), nullptr, nullptr) == 1;
  char *data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  QByteArray out = ok ? QByteArray(data, int(n)) : QByteArray();
  OPENSSL_cleanse(data, size_t(n));
  BIO_free(bio);
  return out;
}

QByteArray Signer::certificatePem() const {
  BIO *bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, d->cert.get());
  char *data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  QByteArray out(data, int(n));
  BIO_free(bio);
  return out;
}

CertificateInfo ReadCertificate(const QByteArray &certPem) {
  CertificateInfo info;
  BioFromBytes bio(certPem);
  Cert cert(PEM_read_bio_X509(bio.bio, nullptr, nullptr, nullptr));
  if (!cert) {
    ERR_clear_error();
    return info;
  }
  info.ok = true;
  X509_NAME *name = X509_get_subject_name(cert.get());
  const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  unsigned char *text = nullptr;
  const int n = at >= 0 ? ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at))) : -1;
  if (n >= 0) {
    info.subject = QString::fromUtf8(reinterpret_cast<const char *>(text), n);
    OPENSSL_free(text);
  } else {
    char line[512];
    X509_NAME_oneline(name, line, sizeof line);
    info.subject = QString::fromUtf8(line);
  }
  struct tm t = {};
  if (ASN1_TIME_to_tm(X509_get0_notAfter(cert.get()), &t) == 1)
    info.expiry = QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                            QTimeZone::utc());
  return info;
}

QByteArray Signer::certificateBase64() const { return certDer(d->cert.get()).toBase64(); }

QByteArray Signer::sign(const QByteArray &payload, const QDateTime &at) const {
  QJsonObject header;
  header.insert(QStringLiteral("alg"), QStringLiteral("RS256"));
  header.insert(QStringLiteral("typ"), QStringLiteral("jose"));
  header.insert(QStringLiteral("x5c"), QJsonArray{QString::fromLatin1(certificateBase64())});
  header.insert(QStringLiteral("sigT"), at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
  header.insert(QStringLiteral("crit"), QJsonArray{QStringLiteral("sigT")});
  const QByteArray input = Base64Url(compactJson(header)) + '.' + Base64Url(payload);
  const QByteArray signature = rsaSha256(d->key.get(), input);
  if (signature.isEmpty())
    return {};
  return input + '.' + Base64Url(signature);
}

QByteArray EncryptJwe(const QByteArray &plaintext, const QByteArray &publicKeyDer, const QString &kid) {
  const auto *p = reinterpret_cast<const unsigned char *>(publicKeyDer.constData());
  Key server(d2i_PUBKEY(nullptr, &p, long(publicKeyDer.size())));
  if (!server) {
    ERR_clear_error();
    return {};
  }
  QJsonObject header;
  header.insert(QStringLiteral("alg"), QStringLiteral("RSA-OAEP-256"));
  header.insert(QStringLiteral("enc"), QStringLiteral("A256GCM"));
  header.insert(QStringLiteral("kid"), kid);
  const QByteArray protectedHeader = Base64Url(compactJson(header));

  unsigned char cek[32], iv[12];
  if (RAND_bytes(cek, sizeof cek) != 1 || RAND_bytes(iv, sizeof iv) != 1)
    return {};
  // The content key, wrapped with RSA-OAEP (SHA-256, MGF1 SHA-256).
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> wrap(EVP_PKEY_CTX_new(server.get(), nullptr));
  size_t wrappedLength = 0;
  if (!wrap || EVP_PKEY_encrypt_init(wrap.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(wrap.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(wrap.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md(wrap.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_encrypt(wrap.get(), nullptr, &wrappedLength, cek, sizeof cek) != 1)
    return {};
  QByteArray wrapped(int(wrappedLength), Qt::Uninitialized);
  if (EVP_PKEY_encrypt(wrap.get(), reinterpret_cast<unsigned char *>(wrapped.data()), &wrappedLength, cek,
                       sizeof cek) != 1)
    return {};
  wrapped.resize(int(wrappedLength));

  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> gcm(EVP_CIPHER_CTX_new());
  QByteArray ciphertext(plaintext.size() + 16, Qt::Uninitialized);
  unsigned char tag[16];
  int n = 0, total = 0;
  const bool ok =
      gcm && EVP_EncryptInit_ex(gcm.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_SET_IVLEN, sizeof iv, nullptr) == 1 &&
      EVP_EncryptInit_ex(gcm.get(), nullptr, nullptr, cek, iv) == 1 &&
      EVP_EncryptUpdate(gcm.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(protectedHeader.constData()),
                        int(protectedHeader.size())) == 1 &&
      EVP_EncryptUpdate(gcm.get(), reinterpret_cast<unsigned char *>(ciphertext.data()), &n,
                        reinterpret_cast<const unsigned char *>(plaintext.constData()), int(plaintext.size())) == 1 &&
      (total = n, EVP_EncryptFinal_ex(gcm.get(), reinterpret_cast<unsigned char *>(ciphertext.data()) + total, &n) == 1) &&
      EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_GET_TAG, sizeof tag, tag) == 1;
  OPENSSL_cleanse(cek, sizeof cek);
  if (!ok)
    return {};
  ciphertext.resize(total + n);
  return protectedHeader + '.' + Base64Url(wrapped) + '.' +
         Base64Url(QByteArray(reinterpret_cast<const char *>(iv), sizeof iv)) + '.' + Base64Url(ciphertext) + '.' +
         Base64Url(QByteArray(reinterpret_cast<const char *>(tag), sizeof tag));
}

QByteArray DecryptJwe(const QByteArray &jwe, const QByteArray &privateKeyPem) {
  const QList<QByteArray> parts = jwe.split('.');
  if (parts.size() != 5)
    return {};
  const QByteArray wrapped = FromBase64Url(parts.at(1)), iv = FromBase64Url(parts.at(2)),
                   ciphertext = FromBase64Url(parts.at(3)), tag = FromBase64Url(parts.at(4));
  if (iv.size() != 12 || tag.size() != 16)
    return {};
  BioFromBytes bio(privateKeyPem);
  Key key(PEM_read_bio_PrivateKey(bio.bio, nullptr, nullptr, nullptr));
  if (!key)
    return {};
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> unwrap(EVP_PKEY_CTX_new(key.get(), nullptr));
  unsigned char cek[512];
  size_t cekLength = sizeof cek;
  if (!unwrap || EVP_PKEY_decrypt_init(unwrap.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(unwrap.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(unwrap.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md(unwrap.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_decrypt(unwrap.get(), cek, &cekLength, reinterpret_cast<const unsigned char *>(wrapped.constData()),
                       size_t(wrapped.size())) != 1 ||
      cekLength != 32) {
    ERR_clear_error();
    return {};
  }
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> gcm(EVP_CIPHER_CTX_new());
  QByteArray plaintext(ciphertext.size() + 16, Qt::Uninitialized);
  QByteArray tagCopy = tag;
  int n = 0, total = 0;
  const bool ok =
      gcm && EVP_DecryptInit_ex(gcm.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
      EVP_DecryptInit_ex(gcm.get(), nullptr, nullptr, cek, reinterpret_cast<const unsigned char *>(iv.constData())) == 1 &&
      EVP_DecryptUpdate(gcm.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(parts.at(0).constData()),
                        int(parts.at(0).size())) == 1 &&
      EVP_DecryptUpdate(gcm.get(), reinterpret_cast<unsigned char *>(plaintext.data()), &n,
                        reinterpret_cast<const unsigned char *>(ciphertext.constData()), int(ciphertext.size())) == 1 &&
      (total = n, EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_SET_TAG, 16, tagCopy.data()) == 1) &&
      EVP_DecryptFinal_ex(gcm.get(), reinterpret_cast<unsigned char *>(plaintext.data()) + total, &n) == 1;
  OPENSSL_cleanse(cek, sizeof cek);
  if (!ok) {
    ERR_clear_error();
    return {};
  }
  plaintext.resize(total + n);
  return plaintext;
}

QByteArray VerifyJws(const QByteArray &jws, QByteArray *certificateBase64) {
  const QList<QByteArray> parts = jws.split('.');
  if (parts.size() != 3)
    return {};
  const QJsonObject header = QJsonDocument::fromJson(FromBase64Url(parts.at(0))).object();
  if (header.value(QStringLiteral("alg")).toString() != QLatin1String("RS256"))
    return {};
  const QByteArray certBase64 = header.value(QStringLiteral("x5c")).toArray().at(0).toString().toLatin1();
  const QByteArray der = QByteArray::fromBase64(certBase64);
  const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
  Cert cert(d2i_X509(nullptr, &p, long(der.size())));
  if (!cert)
    return {};
  Key key(X509_get_pubkey(cert.get()));
  const QByteArray input = parts.at(0) + '.' + parts.at(1);
  const QByteArray signature = FromBase64Url(parts.at(2));
  std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
  if (!key || !md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char *>(signature.constData()), size_t(signature.size()),
                       reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size())) != 1) {
    ERR_clear_error();
    return {};
  }
  if (certificateBase64)
    *certificateBase64 = certBase64;
  return FromBase64Url(parts.at(1));
}

} // namespace Taxpayers
