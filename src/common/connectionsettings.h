// Where the shop's data lives: the embedded SQLite file of the program folder
// (the default), or a PostgreSQL server shared by several stations. Kept in
// DB/Connection.ini, section [Database]:
//   Engine   SQLite (default when the file or the key is missing) or PostgreSQL
//   Host, Port (5432), Database, User, SslMode (libpq's values, default prefer)
// The password is never written there: libpq's password file (~/.pgpass or
// PGPASSFILE) supplies it, or the user types it at start-up.
#pragma once

#include <QString>

enum class DbEngine { SQLite, PostgreSQL };

struct ServerAddress {
  QString host;
  int port = 5432;
  QString database;
  QString user;
  QString sslMode = QStringLiteral("prefer");
  QString password; // typed at start-up or taken from a URI; never stored

  // libpq's keyword=value text, every value quoted; with the password when one is set.
  QString conninfo() const;
  // postgresql://user@host:port/database?sslmode=…, never with a password.
  QString uri() const;
  // "user@host:port/database" for messages and logs.
  QString display() const;
};

struct ConnectionSettings {
  DbEngine engine = DbEngine::SQLite;
  ServerAddress server;
};

namespace ConnectionFile {
// DB/Connection.ini below the program folder.
QString path(const QString &programFolder);
// The file's settings; SQLite when the file or the Engine key is missing. An
// Engine that is neither value, or a Port that is no port, is an error
// (ZvError) rather than a silent fall back to the local file.
ConnectionSettings read(const QString &programFolder);
// Writes the file atomically (a password is never written).
void write(const QString &programFolder, const ConnectionSettings &settings);
} // namespace ConnectionFile

// A postgresql:// (or postgres://) URI or a libpq keyword text. Throws ZvError
// when libpq cannot read it or names no database.
ServerAddress ParseServerUri(const QString &uri);
bool IsServerUri(const QString &text);
