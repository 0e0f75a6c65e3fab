#include "taxpayers/core/taxkeys.h"

#include "common/atomicreplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Taxpayers {

namespace {

const char *const kKeyName = "key.pem";
const char *const kCertName = "cert.pem";

bool readAll(const QString &path, QByteArray *bytes, QString *why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  *bytes = file.readAll();
  return true;
}

// Owner only: the folder before anything is written into it, so a file being
// written is never readable by others, and each file after.
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

} // namespace

QString PrivateFolder(const QString &programFolder) { return QDir(programFolder).filePath(QStringLiteral("Taxpayers")); }

QString StoreKeyAndCertificate(const QString &keyFile, const QString &certFile, const QString &programFolder,
                               const QByteArray &password) {
  QByteArray key, cert;
  QString why;
  if (!readAll(keyFile, &key, &why) || !readAll(certFile, &cert, &why))
    return why;
  if (!Signer::FromPem(key, cert, password, &why))
    return why;
  const QString folder = PrivateFolder(programFolder);
  if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerFolder))
    return QStringLiteral("cannot make the private folder %1").arg(QDir::toNativeSeparators(folder));
  for (const auto &[name, bytes] : {std::pair<const char *, QByteArray>{kKeyName, key}, {kCertName, cert}}) {
    const QString target = QDir(folder).filePath(QString::fromLatin1(name));
    if (!AtomicReplace::WriteFile(target, bytes, &why) || !QFile::setPermissions(target, kOwnerFile))
      return why.isEmpty() ? QStringLiteral("cannot protect %1").arg(QDir::toNativeSeparators(target)) : why;
  }
  return QString();
}

std::unique_ptr<Signer> LoadSigner(const QString &programFolder, const QByteArray &password, QString *why) {
  const QDir folder(PrivateFolder(programFolder));
  QByteArray key, cert;
  QString reason;
  if (!readAll(folder.filePath(QString::fromLatin1(kKeyName)), &key, &reason) ||
      !readAll(folder.filePath(QString::fromLatin1(kCertName)), &cert, &reason)) {
    if (why)
      *why = QStringLiteral("no key and certificate stored: %1").arg(reason);
    return nullptr;
  }
  return Signer::FromPem(key, cert, password, why);
}

} // namespace Taxpayers
