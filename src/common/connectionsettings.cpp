/*
 * Converts server addresses to and from text and keeps the chosen database in an INI file.
 * conninfo(), uri() and display() build text from a ServerAddress; ParseServerUri() goes the other
 * way with libpq's own parser. In ConnectionFile, read() and write() share path(), the section and
 * the key names, so a key changed in one must change in the other. Of the text builders only
 * conninfo() includes the password, so an address that went through uri() or the file comes back
 * without it.
 */
#include "common/connectionsettings.h"

#include "common/zverror.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QUrl>

#include <libpq-fe.h>

namespace {

const QString kSection = QStringLiteral("Database/");

// Backslashes are doubled before quotes are escaped; in the other order the backslash put before a
// quote would be doubled too, and the quote would end the value early. So a'b\c becomes 'a\'b\\c'.
QString quoted(const QString &value) {
  QString out = value;
  out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  out.replace(QLatin1Char('\''), QLatin1String("\\'"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

ZvError settingsError(const QString &text) { return ZvError(ZvErrorClass::InputOutput, text); }

} // namespace

QString ServerAddress::conninfo() const {
  QStringList parts;
  // An empty host, user, sslmode or password is left out rather than sent as '', so libpq looks
  // for its own default, such as PGUSER or the password file.
  if (!host.isEmpty())
    parts << QStringLiteral("host=") + quoted(host);
  parts << QStringLiteral("port=") + quoted(QString::number(port));
  parts << QStringLiteral("dbname=") + quoted(database);
  if (!user.isEmpty())
    parts << QStringLiteral("user=") + quoted(user);
  if (!sslMode.isEmpty())
    parts << QStringLiteral("sslmode=") + quoted(sslMode);
  if (!password.isEmpty())
    parts << QStringLiteral("password=") + quoted(password);
  parts << QStringLiteral("application_name='Pelarin'") << QStringLiteral("connect_timeout='10'");
  return parts.join(QLatin1Char(' '));
}

QString ServerAddress::uri() const {
  const auto enc = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
  QString text = QStringLiteral("postgresql://");
  if (!user.isEmpty())
    text += enc(user) + QLatin1Char('@');
  // A socket folder goes into the query, as libpq reads it.
  const bool socket = host.startsWith(QLatin1Char('/'));
  if (!socket)
    text += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : enc(host);
  text += QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + enc(database);
  QStringList query;
  if (socket)
    query << QStringLiteral("host=") + enc(host);
  // prefer is left out because ParseServerUri() puts it back when the address names no sslmode.
  if (!sslMode.isEmpty() && sslMode != QLatin1String("prefer"))
    query << QStringLiteral("sslmode=") + enc(sslMode);
  if (!query.isEmpty())
    text += QLatin1Char('?') + query.join(QLatin1Char('&'));
  return text;
}

QString ServerAddress::display() const {
  return QStringLiteral("%1@%2:%3/%4").arg(user, host.isEmpty() ? QStringLiteral("localhost") : host).arg(port).arg(database);
}

bool IsServerUri(const QString &text) {
  return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

ServerAddress ParseServerUri(const QString &uri) {
  char *error = nullptr;
  PQconninfoOption *options = PQconninfoParse(uri.toUtf8().constData(), &error);
  if (!options) {
    const QString text = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
    PQfreemem(error);
    throw ZvError(ZvErrorClass::Database, QStringLiteral("Not a server address: %1").arg(text));
  }
  ServerAddress address;
  address.sslMode.clear();
  // The array ends with an entry whose keyword is null. val is null for options the text does not
  // set, and those fields keep what they held before the loop.
  for (PQconninfoOption *o = options; o->keyword; ++o) {
    if (!o->val)
      continue;
    const QString key = QString::fromLatin1(o->keyword);
    const QString value = QString::fromUtf8(o->val);
    if (key == QLatin1String("host"))
      address.host = value;
    else if (key == QLatin1String("port"))
      address.port = value.toInt();
    else if (key == QLatin1String("dbname"))
      address.database = value;
    else if (key == QLatin1String("user"))
      address.user = value;
    else if (key == QLatin1String("sslmode"))
      address.sslMode = value;
    else if (key == QLatin1String("password"))
      address.password = value;
  }
  // Freed before the checks below, since one of them throws; the values are already QString
  // copies.
  PQconninfoFree(options);
  if (address.sslMode.isEmpty())
    address.sslMode = QStringLiteral("prefer");
  // toInt() gives 0 for text that is no number, so a port such as abc or 70000 becomes 5432 here,
  // where ConnectionFile::read() throws instead.
  if (address.port <= 0 || address.port > 65535)
    address.port = 5432;
  if (address.database.isEmpty())
    throw ZvError(ZvErrorClass::Database, QStringLiteral("The server address names no database: %1").arg(uri));
  return address;
}

namespace ConnectionFile {

QString path(const QString &programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("DB/Connection.ini"));
}

ConnectionSettings read(const QString &programFolder) {
  ConnectionSettings settings;
  const QString file = path(programFolder);
  if (!QFileInfo(file).isFile())
    return settings;
  QSettings ini(file, QSettings::IniFormat);
  const QString engine = ini.value(kSection + QStringLiteral("Engine")).toString().trimmed();
  if (engine.isEmpty() || engine.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
    return settings;
  if (engine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
    throw settingsError(QStringLiteral("%1: unknown Engine %2").arg(QDir::toNativeSeparators(file), engine));
  settings.engine = DbEngine::PostgreSQL;
  ServerAddress &s = settings.server;
  s.host = ini.value(kSection + QStringLiteral("Host")).toString().trimmed();
  // Read as text so that a missing key can be told from a bad one: empty keeps the default 5432,
  // while 54x, 0 or 70000 throws.
  const QString port = ini.value(kSection + QStringLiteral("Port")).toString().trimmed();
  if (!port.isEmpty()) {
    bool ok = false;
    s.port = port.toInt(&ok);
    if (!ok || s.port <= 0 || s.port > 65535)
      throw settingsError(QStringLiteral("%1: Port %2 is no port").arg(QDir::toNativeSeparators(file), port));
  }
  s.database = ini.value(kSection + QStringLiteral("Database")).toString().trimmed();
  s.user = ini.value(kSection + QStringLiteral("User")).toString().trimmed();
  const QString ssl = ini.value(kSection + QStringLiteral("SslMode")).toString().trimmed();
  if (!ssl.isEmpty())
    s.sslMode = ssl;
  // Host and User may stay empty, because conninfo() leaves them out; a database name is required.
  if (s.database.isEmpty())
    throw settingsError(QStringLiteral("%1: no Database").arg(QDir::toNativeSeparators(file)));
  return settings;
}

void write(const QString &programFolder, const ConnectionSettings &settings) {
  const QString file = path(programFolder);
  QDir().mkpath(QFileInfo(file).absolutePath());
  QString text = QStringLiteral("[Database]\n");
  if (settings.engine == DbEngine::SQLite) {
    text += QStringLiteral("Engine=SQLite\n");
  } else {
    const ServerAddress &s = settings.server;
    text += QStringLiteral("Engine=PostgreSQL\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\nSslMode=%5\n")
                .arg(s.host)
                .arg(s.port)
                .arg(s.database, s.user, s.sslMode);
  }
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
  // open or write leaves the previous file in place.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
    throw settingsError(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(file)));
}

} // namespace ConnectionFile
