/*
 * Moves a private key and its certificate between the files a user chose, two PEM files in the
 * private folder and a Signer in memory. StoreKey and UnprotectStoredKey write only once a Signer
 * has been made from the input, so a wrong password or a mismatched pair leaves the stored files
 * as they were. File failures travel as a KeyResult, which words itself in English or Persian.
 * Nothing is cached: each call reads the folder again.
 */
#include "taxpayers/core/taxkeys.h"

#include "common/atomicreplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Taxpayers {

namespace {

const char *const kKeyName = "key.pem";
const char *const kCertName = "cert.pem";

// On failure fills the result with the path and the system's message, so a caller can return that
// result as it stands.
bool readAll(const QString &path, QByteArray *bytes, KeyResult *result) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *result = {KeyProblem::Unreadable, path, file.errorString()};
    return false;
  }
  *bytes = file.readAll();
  return true;
}

// Owner only: the folder before anything is written into it, and each file from
// the moment it is made.
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit as well, or its owner could not open the files inside.
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

QString filePath(const QString &programFolder, const char *name) {
  return QDir(PrivateFolder(programFolder)).filePath(QString::fromLatin1(name));
}

KeyResult write(const QString &programFolder, const QList<std::pair<const char *, QByteArray>> &files) {
  const QString folder = PrivateFolder(programFolder);
  // mkpath also succeeds for a folder that already exists, so the permissions are set each time
  // and narrow a folder that had wider ones. The empty detail makes english() compose its own
  // "cannot write" text.
  if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerFolder))
    return {KeyProblem::CannotWrite, folder, QString()};
  for (const auto &[name, bytes] : files) {
    const QString target = filePath(programFolder, name);
    QString why;
    if (!AtomicReplace::WriteFile(target, bytes, kOwnerFile, &why) || !QFile::setPermissions(target, kOwnerFile))
      return {KeyProblem::CannotWrite, target, why};
  }
  return {};
}

} // namespace

QString PrivateFolder(const QString &programFolder) { return QDir(programFolder).filePath(QStringLiteral("Taxpayers")); }

QString KeyResult::english() const {
  switch (problem) {
  case KeyProblem::Unreadable:
    return QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(file), detail);
  case KeyProblem::CannotWrite:
    // A detail, when there is one, is shown alone, without the file name in front of it.
    return detail.isEmpty() ? QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(file)) : detail;
  default:
    return KeyProblemText(problem);
  }
}

// The switch has no default, so a compiler that warns about unhandled enumerators will point here
// when KeyProblem gains a value.
QString KeyResult::persian() const {
  const QString name = QFileInfo(file).fileName();
  switch (problem) {
  case KeyProblem::None:
    return QString();
  case KeyProblem::NotKey:
    return QStringLiteral("در فایل کلید، کلید خصوصی خوانایی نیست. فایل کلید PEM یا فایل PKCS#12 با پسوند p12 یا pfx بدهید.");
  case KeyProblem::NeedsPassword:
    return QStringLiteral("کلید خصوصی با گذرواژه محافظت شده است و بدون گذرواژه باز نمی‌شود.");
  case KeyProblem::WrongPassword:
    return QStringLiteral("گذرواژه کلید خصوصی نادرست است.");
  case KeyProblem::NotRsa:
    return QStringLiteral("کلید خصوصی از نوع RSA نیست؛ سامانه مودیان کلید RSA می‌خواهد.");
  case KeyProblem::NotCertificate:
    return QStringLiteral("در فایل گواهی، گواهی خوانایی نیست.");
  case KeyProblem::Mismatch:
    return QStringLiteral("کلید خصوصی با گواهی جور نیست: این کلید، کلید این گواهی نیست.");
  case KeyProblem::Unreadable:
    return QStringLiteral("فایل «%1» خوانده نشد.").arg(name);
  case KeyProblem::NotStored:
    return QStringLiteral("کلید خصوصی و گواهی هنوز انتخاب نشده است.");
  case KeyProblem::CannotWrite:
    return QStringLiteral("کلید و گواهی در پوشه خصوصی برنامه نوشته نشد.");
  }
  return QString();
}

KeyResult StoreKey(const QString &keyFile, const QString &certFile, const QString &programFolder,
                   const QByteArray &password) {
  KeyResult result;
  QByteArray key, cert;
  if (!readAll(keyFile, &key, &result))
    return result;
  std::unique_ptr<Signer> signer;
  // The content decides, not the file's extension. For a bundle certFile is not even read.
  if (LooksLikePkcs12(key)) {
    signer = Signer::FromPkcs12(key, password, nullptr, &result.problem);
    if (signer) {
      // A bundle is stored as two PEM files, its key encrypted again under the same password. In
      // the PEM branch the bytes read are stored unchanged and the Signer serves only as the
      // check.
      key = signer->keyPem(password);
      cert = signer->certificatePem();
    }
  } else {
    if (!readAll(certFile, &cert, &result))
      return result;
    signer = Signer::FromPem(key, cert, password, nullptr, &result.problem);
  }
  if (!signer)
    return result;
  return write(programFolder, {{kKeyName, key}, {kCertName, cert}});
}

bool IsPkcs12File(const QString &path) {
  QFile file(path);
  // One mebibyte at most is read for the test, so choosing a huge file by mistake does not load it
  // whole.
  return file.open(QIODevice::ReadOnly) && LooksLikePkcs12(file.read(1 << 20));
}

QString StoreKeyAndCertificate(const QString &keyFile, const QString &certFile, const QString &programFolder,
                               const QByteArray &password) {
  return StoreKey(keyFile, certFile, programFolder, password).english();
}

// Needs no password, as the certificate is read apart from the key. If either file cannot be
// opened, all fields keep their defaults. An unreadable certificate still leaves stored true,
// because that flag speaks only of the files.
StoredKey ReadStoredKey(const QString &programFolder) {
  StoredKey out;
  QByteArray key, cert;
  KeyResult result;
  if (!readAll(filePath(programFolder, kKeyName), &key, &result) ||
      !readAll(filePath(programFolder, kCertName), &cert, &result))
    return out;
  out.stored = true;
  out.protectedByPassword = KeyPemProtected(key);
  const CertificateInfo info = ReadCertificate(cert);
  out.subject = info.subject;
  out.expiry = info.expiry;
  return out;
}

std::unique_ptr<Signer> LoadSigner(const QString &programFolder, const QByteArray &password, QString *why,
                                   KeyResult *result) {
  KeyResult r;
  QByteArray key, cert;
  std::unique_ptr<Signer> signer;
  // Either file failing to open counts as nothing stored. The result then names the folder instead
  // of the file, while the system's words stay in detail.
  if (!readAll(filePath(programFolder, kKeyName), &key, &r) || !readAll(filePath(programFolder, kCertName), &cert, &r))
    r = {KeyProblem::NotStored, PrivateFolder(programFolder), r.detail};
  else
    signer = Signer::FromPem(key, cert, password, nullptr, &r.problem);
  if (why)
    *why = r.problem == KeyProblem::NotStored ? QStringLiteral("no key and certificate stored in %1")
                                                    .arg(QDir::toNativeSeparators(r.file))
                                              : r.english();
  // Written on success too, so a result the caller used before does not keep its old problem.
  if (result)
    *result = r;
  return signer;
}

KeyResult UnprotectStoredKey(const QString &programFolder, const QByteArray &password) {
  KeyResult result;
  const auto signer = LoadSigner(programFolder, password, nullptr, &result);
  if (!signer)
    return result;
  // Only key.pem is rewritten; the certificate does not depend on the password. The key is already
  // open in memory here, so a wrong password has returned before the file is touched.
  return write(programFolder, {{kKeyName, signer->keyPem(QByteArray())}});
}

std::optional<QByteArray> ReadPasswordFile(const QString &path, QString *why) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the open
  // from waiting for a writer when the path is a FIFO, which the regular-file test then turns
  // away.
  const QByteArray name = QFile::encodeName(path);
  // The checks are made on the file opened, not on its name, so nothing can be put in its place between them.
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  auto refuse = [why, &path](const QString &text) -> std::optional<QByteArray> {
    if (why)
      *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), text);
    return std::nullopt;
  };
  if (fd < 0)
    return refuse(QStringLiteral("cannot open it (%1)").arg(QString::fromLocal8Bit(strerror(errno))));
  struct stat st = {};
  QString problem;
  if (::fstat(fd, &st) != 0)
    problem = QStringLiteral("cannot examine it");
  else if (!S_ISREG(st.st_mode))
    problem = QStringLiteral("not a regular file");
  else if (st.st_uid != ::geteuid())
    problem = QStringLiteral("not owned by this user");
  else if (st.st_mode & (S_IRWXG | S_IRWXO))
    problem = QStringLiteral("group or others may use it: chmod 600 it");
  QByteArray bytes;
  if (problem.isEmpty()) {
    // DontCloseHandle leaves the descriptor to the one close below, which runs whether or not the
    // checks passed.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
      problem = QStringLiteral("cannot read it");
    else
      bytes = file.read(4096);
  }
  ::close(fd);
  if (!problem.isEmpty())
    return refuse(problem);
  // At most 4096 bytes were read, so a longer first line is cut there. "abc\r\nnote" gives "abc":
  // the text is cut at the newline first, and the carriage return is then last and can be dropped.
  const qsizetype end = bytes.indexOf('\n');
  if (end >= 0)
    bytes.truncate(end);
  if (bytes.endsWith('\r'))
    bytes.chop(1);
  // An empty file or an empty first line gives an empty password, not a refusal.
  return bytes;
}

} // namespace Taxpayers
