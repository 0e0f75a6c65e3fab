// The maker's publishing tool (not shipped to shops):
//   pelarin_publish keygen SECRET_KEY_FILE
//       makes a signing key pair; writes the secret key (hex, owner-only) and
//       prints the public key to give the build as PELARIN_UPDATE_PUBLIC_KEY.
//   pelarin_publish sign ARCHIVE SECRET_KEY_FILE
//       writes ARCHIVE.sig.
//   pelarin_publish pack FOLDER ARCHIVE VERSION SECRET_KEY_FILE
//       checks that FOLDER's Pelarin program file is VERSION, packs FOLDER
//       (absolute or relative) into ARCHIVE, checks that the updater would
//       install it (else no archive is left), signs it, and writes version.txt
//       (VERSION) beside the archive: the three files to publish.
#include "common/versioncompare.h"
#include "maintenance/core/updatestart.h"
#include "updater/core/fileversion.h"
#include "updater/core/updatepack.h"
#include "updater/core/updatesignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <sodium.h>

namespace {

// Exit code 2 marks a wrong call, while failure() returns 1 for a command that was understood but
// could not be done.
int usage() {
  std::fprintf(stderr, "usage: pelarin_publish keygen SECRET_KEY_FILE\n"
                       "       pelarin_publish sign ARCHIVE SECRET_KEY_FILE\n"
                       "       pelarin_publish pack FOLDER ARCHIVE VERSION SECRET_KEY_FILE\n");
  return 2;
}

int failure(const QString &text) {
  std::fprintf(stderr, "pelarin_publish: %s\n", qPrintable(text));
  return 1;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure leaves
// an existing file as it was. The permissions are set before any data is written, so the secret
// key is not put into a file that still has wider ones.
bool writeFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions, QString *error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) || file.write(data) != data.size() ||
      !file.commit()) {
    *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

QByteArray readSecretKey(const QString &path, QString *error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("Cannot read %1").arg(path);
    return {};
  }
  // The read is capped at 1024 bytes, ample for the key's hex digits and the newline keygen adds.
  // An empty result is the sign of failure for callers, which then find the reason in error.
  const QByteArray key = UpdateSignature::FromHex(file.read(1024), crypto_sign_SECRETKEYBYTES);
  if (key.isEmpty())
    *error = QStringLiteral("%1 holds no secret key").arg(path);
  return key;
}

// Writes the signature beside the archive, readable by everyone, unlike the key. For "a.zip" the
// result is "a.zip.sig". An unreadable key or an empty signature stops it before anything is
// written.
bool sign(const QString &archive, const QString &secretKeyFile, QString *error) {
  const QByteArray secretKey = readSecretKey(secretKeyFile, error);
  if (secretKey.isEmpty())
    return false;
  const QByteArray signature = UpdateSignature::SignFile(archive, secretKey, error);
  return !signature.isEmpty() &&
         writeFile(archive + QStringLiteral(".sig"), signature, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther,
                   error);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty())
    return usage();
  QString error;
  const QString command = args.first();
  if (command == QLatin1String("keygen") && args.size() == 2) {
    if (QFileInfo::exists(args[1]))
      return failure(QStringLiteral("%1 exists; a key is never overwritten").arg(args[1]));
    QByteArray publicKey, secretKey;
    UpdateSignature::GenerateKeyPair(&publicKey, &secretKey);
    if (!writeFile(args[1], secretKey.toHex() + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error))
      return failure(error);
    std::printf("%s\n", publicKey.toHex().constData());
    return 0;
  }
  if (command == QLatin1String("sign") && args.size() == 3)
    return sign(args[1], args[2], &error) ? 0 : failure(error);
  if (command == QLatin1String("pack") && args.size() == 5) {
    const QString version = args[3].trimmed();
    bool ok = false;
    IsNewerVersion(version, QStringLiteral("0"), &ok);
    if (!ok || version.isEmpty())
      return failure(QStringLiteral("\"%1\" is not a dotted version").arg(version));
    // The updater installs only an archive whose program carries the announced version.
    const QString program = QDir(args[1]).filePath(QStringLiteral("Pelarin") + QLatin1String(UpdateStart::kProgramSuffix));
    if (!QFileInfo::exists(program))
      return failure(QStringLiteral("%1 holds no Pelarin program file").arg(args[1]));
    if (FileVersion::Read(program) != version)
      return failure(QStringLiteral("%1 is version \"%2\", not %3").arg(program, FileVersion::Read(program), version));
    if (!UpdatePack::PackFolder(args[1], args[2], &error))
      return failure(error);
    // Never an archive the updater would refuse.
    if (!UpdatePack::CheckLayout(args[2], QFileInfo(program).fileName(), &error)) {
      QFile::remove(args[2]);
      return failure(error);
    }
    if (!sign(args[2], args[4], &error))
      return failure(error);
    const QString versionFile = QFileInfo(args[2]).dir().filePath(QStringLiteral("version.txt"));
    if (!writeFile(versionFile, version.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther,
                   &error))
      return failure(error);
    return 0;
  }
  return usage();
}
