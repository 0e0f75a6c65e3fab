/*
 * Reads Setting.ini into a lookup table and draws two paths and the server address from it. Read
 * passes the bytes to parseIni and sends both path values through BelowRoot, which returns a path
 * below root or an empty text. A path that is missing or refused is logged but does not fail the
 * call; Read returns false just when the file is absent or cannot be opened.
 */
#include "updater/core/novarelsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>

namespace NovarelSettings {

namespace {
// The ini file as Windows reads it: sections and keys without regard to case,
// values taken as written (a backslash is a path separator, not an escape).
QHash<QString, QString> parseIni(const QByteArray &bytes) {
  // Keys have the form section/key in lower case: DBPath under [DB] is stored as "db/dbpath". Keys
  // before the first section begin with the slash.
  QHash<QString, QString> values;
  QString text = QString::fromUtf8(bytes);
  // A byte order mark would stick to the first line and keep a section header there from being
  // recognised.
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  QString section;
  for (QString line : text.split(QLatin1Char('\n'))) {
    // Trimming also removes the CR of CRLF files.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
      continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      section = line.mid(1, line.size() - 2).trimmed().toLower();
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // Skips lines without "=" or with nothing before it. Just the first "=" divides, so a value
    // may contain more.
    if (equals <= 0)
      continue;
    const QString key = section + QLatin1Char('/') + line.left(equals).trimmed().toLower();
    // The first of several equal keys wins.
    if (!values.contains(key))
      values.insert(key, line.mid(equals + 1).trimmed());
  }
  return values;
}
} // namespace

QString BelowRoot(const QString &root, const QString &value) {
  QString path = value.trimmed();
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // A leading separator means the program folder here, not the drive root, so it is removed before
  // the test for absolute paths.
  while (path.startsWith(QLatin1Char('/')))
    path.remove(0, 1);
  if (path.isEmpty())
    return {};
  // Resolves inner dots first: "DB/../Files" becomes "Files" and is accepted, while "DB/../../x"
  // becomes "../x" and is refused. The colon test also refuses drive letters where the platform
  // does not call them absolute.
  const QString clean = QDir::cleanPath(path);
  if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(clean) ||
      clean.contains(QLatin1Char(':')))
    return {};
  return QDir(root).filePath(clean);
}

bool Read(const QString &root, Values *values, QStringList *log, QString *errorText) {
  *values = Values();
  const QString path = QDir(root).filePath(QStringLiteral("Setting.ini"));
  if (!QFileInfo(path).isFile()) {
    *errorText = QStringLiteral("%1 not found").arg(QDir::toNativeSeparators(path));
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *errorText = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  // At most 1 MiB is read; anything beyond that is ignored.
  const QHash<QString, QString> ini = parseIni(file.read(1 << 20));
  values->dbPath = BelowRoot(root, ini.value(QStringLiteral("db/dbpath")));
  // Removes just the last extension, so "a.b.db" gives "a.b".
  if (!values->dbPath.isEmpty())
    values->dbName = QFileInfo(values->dbPath).completeBaseName();
  if (values->dbName.isEmpty())
    *log << QStringLiteral("خطا در خواندن فایل تنظیمات") << QStringLiteral("در فایل تنظیمات نام پایگاه داده وجود ندارد");
  values->applicationPath = BelowRoot(root, ini.value(QStringLiteral("db/applicationpath")));
  if (values->applicationPath.isEmpty())
    *log << QStringLiteral("خطا در خواندن فایل تنظیمات") << QStringLiteral("در فایل تنظیمات مسیر پوشه فایل وجود ندارد");
  QString server = ini.value(QStringLiteral("update/server"));
  if (server.isEmpty())
    server = QLatin1String(kDefaultServer);
  while (server.endsWith(QLatin1Char('/')))
    server.chop(1);
  values->server = server;
  return true;
}

} // namespace NovarelSettings
