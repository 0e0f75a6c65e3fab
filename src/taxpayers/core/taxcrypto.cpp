#include "taxpayers/core/taxcrypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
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

std::unique_ptr<Signer> Signer::FromPem(const QByteArray &keyPem, const QByteArray &certPem, const QByteArray &password,
                                        QString *why) {
  auto fail = [why](const char *text) -> std::unique_ptr<Signer> {
    if (why)
      *why = QString::fromLatin1(text);
    ERR_clear_error();
    return nullptr;
  };
  std::unique_ptr<Signer> s(new Signer);
  {
    BioFromBytes bio(keyPem);
    QByteArray pass = password;
    s->d->key.reset(PEM_read_bio_PrivateKey(bio.bio, nullptr, passwordCallback, &pass));
  }
  if (!s->d->key)
    return fail(password.isEmpty() ? "the key is not a readable PEM private key (or it needs its password)"
                                   : "the key is not a readable PEM private key, or the password is wrong");
  if (EVP_PKEY_get_base_id(s->d->key.get()) != EVP_PKEY_RSA)
    return fail("the key is not an RSA key");
  {
    BioFromBytes bio(certPem);
    s->d->cert.reset(PEM_read_bio_X509(bio.bio, nullptr, nullptr, nullptr));
  }
  if (!s->d->cert)
    return fail("the certificate is not a readable PEM certificate");
  if (X509_check_private_key(s->d->cert.get(), s->d->key.get()) != 1)
    return fail("the key does not match the certificate");
  return s;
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
