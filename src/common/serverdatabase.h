// A shop's database on a server, as pelarin-admin and the tests make it:
// created from the program's own schema and seed scripts (their server form,
// serversql.h), or filled with every row of an existing database file. Each
// runs in one transaction on a connection of its own, so the server database
// is either whole or as it was.
#pragma once

#include "common/connectionsettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

struct pg_conn;

namespace ServerDatabase {

// The schema that holds the shop's tables (search_path of every connection).
inline const char *const kSchema = "pelarin";

// A libpq connection of its own, closed with the object. Throws ZvError
// when the server cannot be reached or refuses the sign-in.
class Link {
public:
  explicit Link(const ServerAddress &address);
  ~Link();
  Link(const Link &) = delete;
  Link &operator=(const Link &) = delete;

  pg_conn *handle() const { return m_connection; }
  // Runs one statement (values as text, "$n" placeholders); throws ZvError.
  void exec(const QString &sql, const QVariantList &values = {});
  // The rows of a query as texts (NULL as a null QString).
  QList<QStringList> rows(const QString &sql, const QVariantList &values = {});
  QString scalar(const QString &sql, const QVariantList &values = {});

private:
  pg_conn *m_connection = nullptr;
};

// Tries a connection as a station would: reachable, signed in, a shop's
// database of a DBVersion this program can open. The answer in Persian (the
// server's own words after it when it refused); ok tells whether it is usable.
struct Check {
  bool ok = false;
  QString text;
};
Check TestConnection(const ServerAddress &address);

// The server's statements of a new shop database: the helper functions, the
// schema, the server's own constraints and indexes, and the seed.
QStringList CreationStatements();

// True when the database holds no table, view or sequence of its own (nor the
// shop's schema).
bool IsEmpty(Link &link);

// Creates the schema, the seed and the first administrator (UserId 1, group 1)
// in an empty server database, with pg_trgm when it is missing. Throws ZvError
// (nothing changed) when the database is not empty or a statement fails.
void Create(const ServerAddress &address, const QString &adminUser, const QString &adminPassword);

// A consistent snapshot of the shop's schema: pg_dump in one transaction, as
// plain SQL without owners or grants, so any owner role can load it. False
// with errorText when pg_dump is missing or fails. The password, when one was
// typed, goes to pg_dump through its environment, never its command line.
bool Dump(const ServerAddress &address, const QString &outFile, QString *errorText);
// The first bytes of every dump Dump writes.
inline const char *const kDumpStart = "--\n-- PostgreSQL database dump";
// The dump was written to its end (pg_dump's closing line is there).
bool DumpComplete(const QString &dumpFile);


// The DBVersion setting a dump holds (read from its Setting rows); empty when
// it holds none.
QString DumpVersion(const QString &dumpFile);

// Puts a dump in place of the shop's schema within the owner's rights: in one
// transaction the current schema is renamed to keptAs, the dump builds a new
// one, and its Setting (DBVersion), Users and Factor are checked; only then
// does it commit, else everything stays as it was. Only a snapshot of ours is
// run (serverdump.h), and the schema it builds must hold nothing but what the
// program's own scripts make at its DBVersion (checked before its rows go in
// and at the end); otherwise Foreign, with the statement or object in
// foreignObject. Refused (InUse) while
// another connection uses the database (another station or program), also
// when one connected while the dump was loading. The old schema stays under
// keptAs until the owner drops it. errorText says what went wrong (English,
// for the log and pelarin-admin).
// progress, when given, hears the bytes of the dump loaded so far of its size.
enum class SwitchResult { Done, InUse, Unreachable, Failed, Foreign };
using LoadProgress = std::function<void(qint64 done, qint64 total)>;
SwitchResult RestoreDump(const ServerAddress &address, const QString &dumpFile, const QString &keptAs,
                         QString *errorText, const LoadProgress &progress = LoadProgress(),
                         QString *foreignObject = nullptr);

struct TableCheck {
  QString table;
  qint64 fileRows = 0;
  qint64 serverRows = 0;
  QString fileSum;   // the sums of every integer column, "col=sum;…"
  QString serverSum;
  bool agrees() const { return fileRows == serverRows && fileSum == serverSum; }
};

struct ImportResult {
  bool ok = false;
  QString errorText;
  QList<TableCheck> tables;
};

// Replaces every row of the shop's server database with the rows of the
// database file (already at the server's DBVersion), then compares row
// counts and the sums of every integer column (money, stock, keys) table by
// table; commits only when all agree. The file is read only.
ImportResult ImportFile(const ServerAddress &address, const QString &databaseFile);

} // namespace ServerDatabase
