/*
 * Creates, fills, dumps and restores the program's schema in a PostgreSQL database. Link wraps one
 * libpq connection and turns server errors into ZvError; Create, ImportFile and RestoreDump each
 * make their changes in one transaction on such a link, so a failure on the way is rolled back.
 * CreationStatements builds a new database and also the throwaway reference schema that
 * RestoreDump compares a loaded dump with. ImportFile reads an SQLite file through FileDb and
 * streams its rows with COPY, while Dump leaves the work to a pg_dump process.
 */
#include "common/serverdatabase.h"

#include "common/passworddigest.h"
#include "common/programschema.h"
#include "common/serverdump.h"
#include "common/safeextract.h"
#include "common/serverquery.h"
#include "common/serversql.h"
#include "common/zverror.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QSet>

#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace ServerDatabase {

namespace {

ZvError databaseError(const QString &text) { return ZvError(ZvErrorClass::Database, text); }

// An unreadable script throws instead of giving an empty text, so a creation cannot go on with one
// of its steps silently left out.
QString resourceText(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ZvError(ZvErrorClass::InputOutput, QStringLiteral("Cannot read %1").arg(path));
  return QString::fromUtf8(file.readAll());
}

// The sort by name is the order in which the scripts run, so a new script's file name decides its
// place.
QStringList resourceFiles(const QString &folder) {
  QStringList files = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  for (QString &f : files)
    f = folder + QLatin1Char('/') + f;
  return files;
}

// The database file, read only, through the native library.
class FileDb {
public:
  explicit FileDb(const QString &path) {
    // SQLite usually hands out a handle even when opening fails. The message belongs to that
    // handle and is copied before the close, and the close has to happen here because the
    // destructor does not run for a constructor that throws.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
      sqlite3_close(m_db);
      m_db = nullptr;
      throw databaseError(QStringLiteral("%1: %2").arg(path, text));
    }
  }
  ~FileDb() { sqlite3_close(m_db); }
  // The caller owns the returned statement and must finalize it; a statement still open would keep
  // sqlite3_close from closing the file.
  sqlite3_stmt *prepare(const QString &sql) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
      throw databaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return statement;
  }
  // Reads a whole result into memory with each value as text. NULL becomes a null QString, an
  // empty text an empty one. This suits catalog queries and single rows of sums; ImportFile steps
  // through table contents itself so that it need not hold them.
  QList<QStringList> rows(const QString &sql) {
    sqlite3_stmt *s = prepare(sql);
    QList<QStringList> out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      QStringList row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        row << (t ? QString::fromUtf8(t) : QString());
      }
      out << row;
    }
    // Copied while it still describes the last step, before finalize can touch the connection's
    // error state. The statement is finalized on both paths, and the throw comes after it.
    const QString error = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE)
      throw databaseError(error);
    return out;
  }

private:
  sqlite3 *m_db = nullptr;
};

// A value of the file in the server's COPY text form.
void appendCopyValue(QByteArray &line, sqlite3_stmt *s, int column, bool bytes) {
  // The storage class of the single cell decides, not the declared type of its column, since
  // SQLite lets the cells of one column differ. NULL is written as an unescaped \N; a text that
  // happens to read \N gets its backslash doubled below, so the two stay distinct.
  switch (sqlite3_column_type(s, column)) {
  case SQLITE_NULL: line += "\\N"; return;
  case SQLITE_INTEGER: line += QByteArray::number(qlonglong(sqlite3_column_int64(s, column))); return;
  // Seventeen significant digits bring any double back exactly: 0.1 goes out as
  // 0.10000000000000001 and is read as the same value.
  case SQLITE_FLOAT: line += QByteArray::number(sqlite3_column_double(s, column), 'g', 17); return;
  case SQLITE_BLOB:
    // For a bytea column the line needs two backslashes: COPY takes one away and bytea's hex input
    // then sees \x. The bytes 01 FF are written as \\x01ff. A blob bound for a column of another
    // type falls through and is sent as text.
    if (bytes) {
      line += "\\\\x";
      line += QByteArray(static_cast<const char *>(sqlite3_column_blob(s, column)), sqlite3_column_bytes(s, column))
                  .toHex();
      return;
    }
    [[fallthrough]];
  default: {
    const char *t = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    const int n = sqlite3_column_bytes(s, column);
    // Going byte by byte is correct for UTF-8, because every byte of a multi-byte character is
    // 0x80 or above and so never equals a backslash, tab or line break. Left unescaped, those
    // would be read as an escape, a new column or a new row.
    for (int i = 0; i < n; ++i) {
      const char c = t[i];
      switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += c;
      }
    }
  }
  }
}

bool isIntegerType(const QString &type) {
  return type == QLatin1String("bigint") || type == QLatin1String("integer") || type == QLatin1String("smallint");
}

// Tables in an order where every referenced table comes before the ones that refer to it.
QStringList referencedFirst(const QStringList &tables, const QList<QStringList> &references) {
  // Each pair is (referring table, referenced table). A table that refers to itself is left out,
  // or it would wait for itself and never be placed.
  QHash<QString, QSet<QString>> needs;
  for (const QStringList &r : references)
    if (r.value(0) != r.value(1))
      needs[r.value(0)].insert(r.value(1));
  QStringList order;
  QSet<QString> placed;
  QStringList left = tables;
  // Each pass places the tables whose needs are already placed, and passes repeat until none is
  // left. With A referring to B and the list [A, B], the first pass skips A and places B, the
  // second places A. A referenced table outside the list does not hold anything back.
  while (!left.isEmpty()) {
    bool progressed = false;
    for (auto it = left.begin(); it != left.end();) {
      bool ready = true;
      for (const QString &n : needs.value(*it))
        ready = ready && (placed.contains(n) || !tables.contains(n));
      if (ready) {
        order << *it;
        placed.insert(*it);
        it = left.erase(it);
        progressed = true;
      } else {
        ++it;
      }
    }
    if (!progressed) { // a cycle: the rest in any order, the server will say which row fails
      order << left;
      break;
    }
  }
  return order;
}

} // namespace

Link::Link(const ServerAddress &address) {
  m_connection = PQconnectdb(address.conninfo().toUtf8().constData());
  if (PQstatus(m_connection) != CONNECTION_OK) {
    // libpq gives a connection object even when connecting failed, and the message lives in it. It
    // is copied before PQfinish, which must be called here because the destructor does not run
    // after a throw from the constructor.
    const QString text = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
    PQfinish(m_connection);
    m_connection = nullptr;
    throw databaseError(QStringLiteral("%1: %2").arg(address.display(), text));
  }
  exec(QStringLiteral("SET client_min_messages TO warning"));
}

Link::~Link() { PQfinish(m_connection); }

void Link::exec(const QString &sql, const QVariantList &values) { rows(sql, values); }

// Without values the text goes through PQexec, which accepts several statements in one string, as
// the server scripts in CreationStatements are passed. With values it goes through PQexecParams,
// which takes a single statement with $1, $2 and so on. A statement that returns no rows gives an
// empty list.
QList<QStringList> Link::rows(const QString &sql, const QVariantList &values) {
  QList<QByteArray> bytes;
  QList<const char *> pointers;
  for (const QVariant &v : values) {
    // The pointers stay good while the list grows: appending may move the QByteArray objects, but
    // not the character data they point to. A null variant becomes a null pointer, which libpq
    // sends as SQL NULL.
    bytes << v.toString().toUtf8();
    pointers << (v.isNull() ? nullptr : bytes.last().constData());
  }
  PGresult *r = values.isEmpty() ? PQexec(m_connection, sql.toUtf8().constData())
                                 : PQexecParams(m_connection, sql.toUtf8().constData(), int(values.size()), nullptr,
                                                pointers.constData(), nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(r);
  // A null result, as libpq gives when it runs out of memory or loses the connection, also reads
  // as a failure here. It has no primary message, so the connection's own text is used. The
  // message is copied before PQclear frees it, and the start of the SQL is added to show which
  // statement failed.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const QString text = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(m_connection));
    PQclear(r);
    throw databaseError(text.trimmed() + QStringLiteral(": ") + sql.simplified().left(200));
  }
  QList<QStringList> out;
  for (int row = 0; row < PQntuples(r); ++row) {
    QStringList cells;
    for (int c = 0; c < PQnfields(r); ++c)
      cells << (PQgetisnull(r, row, c) ? QString() : QString::fromUtf8(PQgetvalue(r, row, c)));
    out << cells;
  }
  PQclear(r);
  return out;
}

// No row and a NULL both come back as an empty string. Counts are text as well, which is why the
// callers compare with "0".
QString Link::scalar(const QString &sql, const QVariantList &values) {
  const QList<QStringList> r = rows(sql, values);
  return r.isEmpty() ? QString() : r.first().value(0);
}

Check TestConnection(const ServerAddress &address) {
  try {
    Link link(address);
    // The catalog is asked before the Setting table is read, so a reachable database without the
    // schema gets its own message instead of an error about a missing relation.
    if (link.scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = $1"),
                    {QString::fromLatin1(kSchema)}) == QLatin1String("0"))
      return {false, QStringLiteral("اتصال برقرار شد، اما این پایگاه داده هنوز پایگاه داده پلارین نیست "
                                    "(pelarin-admin server-init).")};
    const QString version =
        link.scalar(QStringLiteral("SELECT SettingValue FROM pelarin.Setting WHERE SettingName = 'DBVersion'"));
    const QString server = link.scalar(QStringLiteral("SHOW server_version"));
    return {true, QStringLiteral("اتصال برقرار شد: سرور %1، نسخه پایگاه داده %2.").arg(server, version)};
  } catch (const ZvError &e) {
    return {false, QStringLiteral("اتصال برقرار نشد: ") + e.message()};
  }
}

// The order matters: a script may rely only on what an earlier one made. File names are compared
// with "020" as text, so 010_x.sql runs before the schema and 020_x.sql or 030_x.sql after it. The
// schema and the seed pass through ServerSql::script, while the files of the server folder are
// used as they stand, each as one text.
QStringList CreationStatements() {
  QStringList out;
  const QStringList server = resourceFiles(QStringLiteral(":/db/server"));
  // The functions before the schema, the constraints after it; the seed last.
  for (const QString &f : server)
    if (QFileInfo(f).fileName() < QLatin1String("020"))
      out << resourceText(f);
  out << ServerSql::persianKeyFunction();
  out << ServerSql::script(resourceText(QStringLiteral(":/db/schema.sql")));
  for (const QString &f : server)
    if (QFileInfo(f).fileName() >= QLatin1String("020"))
      out << resourceText(f);
  for (const QString &f : resourceFiles(QStringLiteral(":/db/seed")))
    out << ServerSql::script(resourceText(f));
  return out;
}

// Two conditions must hold: no table, view, sequence or the like in any schema but the system's
// own, and no schema of the program's name. The second is needed because an empty schema holds no
// relation, yet would make CREATE SCHEMA fail. Functions and types outside that schema are not
// looked at.
bool IsEmpty(Link &link) {
  return link.scalar(QStringLiteral(
             "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
             "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg_toast%' "
             "AND n.nspname NOT LIKE 'pg_temp%' AND c.relkind IN ('r', 'v', 'm', 'S', 'f', 'p')")) == QLatin1String("0") &&
         link.scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = $1"),
                     {QString::fromLatin1(kSchema)}) == QLatin1String("0");
}

void Create(const ServerAddress &address, const QString &adminUser, const QString &adminPassword) {
  Link link(address);
  if (!IsEmpty(link))
    throw databaseError(QStringLiteral("The server database %1 is not empty").arg(address.database));
  // The scripts are read before BEGIN, so an unreadable one fails before the server is touched.
  // PostgreSQL runs DDL inside transactions, so from here on a failure takes back the schema, its
  // tables and the seed together.
  const QStringList statements = CreationStatements();
  link.exec(QStringLiteral("BEGIN"));
  try {
    const QString trgm = link.scalar(QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm'"));
    if (trgm == QLatin1String("0")) {
      // A failure here aborts the server's transaction. The new error, which names the remedy,
      // passes through the outer catch and its ROLLBACK on the way to the caller.
      try {
        link.exec(QStringLiteral("CREATE EXTENSION pg_trgm SCHEMA public"));
      } catch (const ZvError &e) {
        throw databaseError(QStringLiteral("pg_trgm is not installed in %1 and this user may not install it "
                                           "(as the server's administrator: CREATE EXTENSION pg_trgm): %2")
                                .arg(address.database, e.message()));
      }
    }
    link.exec(QStringLiteral("CREATE SCHEMA %1").arg(QLatin1String(kSchema)));
    // The unqualified names in the scripts are created in the first schema of the path; public
    // follows so that the trigram extension is found. SET LOCAL ends with the transaction.
    link.exec(QStringLiteral("SET LOCAL search_path TO %1, public").arg(QLatin1String(kSchema)));
    for (const QString &s : statements)
      link.exec(s);
    // With an empty adminUser the database is created without this account.
    if (!adminUser.isEmpty()) {
      link.exec(QStringLiteral("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                               "VALUES (1, $1, $2, 1, $3, $4)"),
                {adminUser, PasswordDigest::make(adminPassword), QStringLiteral("مدير"), QStringLiteral("سيستم")});
      // As in a shipped file: the administrator chooses his own password at his first sign-in.
      link.exec(QStringLiteral("INSERT INTO PasswordRenewal (UserId) VALUES (1)"));
    }
    link.exec(QStringLiteral("COMMIT"));
  } catch (...) {
    // Sent directly rather than through exec(), which would throw if the rollback failed and so
    // replace the error being passed on.
    PQclear(PQexec(link.handle(), "ROLLBACK"));
    throw;
  }
}

// Replaces the rows of every table in the server's schema with those of an SQLite file. The tables
// are emptied, loaded and compared inside one transaction, and COMMIT is reached when each
// TableCheck agrees. A ZvError is not passed on but ends up in errorText.
ImportResult ImportFile(const ServerAddress &address, const QString &databaseFile) {
  ImportResult result;
  try {
    FileDb file(databaseFile);
    Link link(address);
    if (link.scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = $1"),
                    {QString::fromLatin1(kSchema)}) == QLatin1String("0"))
      throw databaseError(QStringLiteral("%1 holds no Pelarin database (pelarin-admin server-init)").arg(address.display()));
    // Set for the whole session, because the catalog query for the foreign keys runs before BEGIN.
    // The path lets the unqualified table names below reach this schema.
    link.exec(QStringLiteral("SET search_path TO %1, public").arg(QLatin1String(kSchema)));

    // The file's tables, without the embedded engine's own and its trigram table.
    QHash<QString, QString> fileTables; // lower case -> as named in the file
    // SQLite stores the contents of a virtual table in ordinary tables named after it with an
    // underscore and a suffix. The virtual tables are collected first so that those can be
    // recognised below.
    QStringList virtualTables;
    for (const QStringList &r : file.rows(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
      if (r.value(1).startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
        virtualTables << r.value(0).toLower();
    for (const QStringList &r : file.rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
             "AND sql NOT LIKE 'CREATE VIRTUAL%'"))) {
      // The server lists unquoted names in lower case, so that is the key for matching; the file's
      // own spelling is kept as the value for messages and for reading the file.
      const QString lower = r.value(0).toLower();
      bool shadow = false;
      // For a virtual table named words, words_data and words_idx are skipped. The test is by
      // prefix alone, so an ordinary table must not be named that way if it is to be imported.
      for (const QString &v : std::as_const(virtualTables))
        shadow = shadow || lower.startsWith(v + QLatin1Char('_'));
      if (!shadow)
        fileTables.insert(lower, r.value(0));
    }
    QStringList serverTables;
    for (const QStringList &r : link.rows(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                         "WHERE table_schema = $1 AND table_type = 'BASE TABLE'"),
                                          {QString::fromLatin1(kSchema)}))
      serverTables << r.value(0);
    // A table of the file unknown to the server stops the import, since its rows would be lost.
    // The reverse is allowed: a server table the file does not have is left empty and compared
    // with zero rows.
    for (auto it = fileTables.cbegin(); it != fileTables.cend(); ++it)
      if (!serverTables.contains(it.key()))
        throw databaseError(QStringLiteral("The server has no table %1 of the file").arg(it.value()));

    // regclass::text leaves the schema out for tables on the search path, so these names match
    // those of serverTables. With qualified names no reference would be recognised and the order
    // would be wrong.
    const QStringList order = referencedFirst(
        serverTables, link.rows(QStringLiteral("SELECT conrelid::regclass::text, confrelid::regclass::text "
                                               "FROM pg_constraint WHERE contype = 'f' AND connamespace = $1::regnamespace"),
                                {QString::fromLatin1(kSchema)}));

    link.exec(QStringLiteral("BEGIN"));
    try {
      // One statement for all of them, because PostgreSQL refuses to truncate a table that a
      // foreign key refers to unless the referring table is in the same command. Seed rows go too;
      // a rollback brings everything back.
      link.exec(QStringLiteral("TRUNCATE ") + serverTables.join(QStringLiteral(", ")));
      for (const QString &table : order) {
        TableCheck check;
        check.table = fileTables.value(table, table);
        const QList<QStringList> columns = link.rows(
            QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                           "WHERE table_schema = $1 AND table_name = $2 ORDER BY ordinal_position"),
            {QString::fromLatin1(kSchema), table});
        QStringList fileColumns;
        for (const QStringList &r : file.rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(check.table)))
          fileColumns << r.value(0).toLower();
        QStringList names, sums;
        QList<bool> bytes;
        // Takes the columns both sides have, in the server's order. COPY and SELECT are built from
        // the same list, and bytes runs parallel to it, so position c means the same column in all
        // three. A server column the file lacks is left to its default.
        for (const QStringList &c : columns) {
          if (!fileColumns.contains(c.value(0)))
            continue;
          names << c.value(0);
          bytes << (c.value(1) == QLatin1String("bytea"));
          if (isIntegerType(c.value(1)))
            sums << c.value(0);
        }
        // A file column unknown to the server is an error, since its values would otherwise vanish
        // without notice.
        for (const QString &c : std::as_const(fileColumns))
          if (!names.contains(c))
            throw databaseError(QStringLiteral("The server's table %1 has no column %2").arg(check.table, c));

        if (fileTables.contains(table) && !names.isEmpty()) {
          const QByteArray copy =
              QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, names.join(QStringLiteral(", "))).toUtf8();
          PGresult *start = PQexec(link.handle(), copy.constData());
          const bool started = PQresultStatus(start) == PGRES_COPY_IN;
          PQclear(start);
          if (!started)
            throw databaseError(QString::fromUtf8(PQerrorMessage(link.handle())).trimmed());
          sqlite3_stmt *s = file.prepare(QStringLiteral("SELECT %1 FROM \"%2\"").arg(names.join(QStringLiteral(", ")), check.table));
          QByteArray chunk;
          int rc;
          bool sent = true;
          // Rows gather in chunk and go out when it passes 1 << 20 bytes (1,048,576), so memory
          // stays near one megabyte plus one row however large the table is. A failed send ends
          // the loop, and what remains after the last row is sent below it.
          while ((rc = sqlite3_step(s)) == SQLITE_ROW && sent) {
            for (int c = 0; c < names.size(); ++c) {
              if (c)
                chunk += '\t';
              appendCopyValue(chunk, s, c, bytes[c]);
            }
            chunk += '\n';
            if (chunk.size() > (1 << 20)) {
              sent = PQputCopyData(link.handle(), chunk.constData(), int(chunk.size())) == 1;
              chunk.clear();
            }
          }
          sqlite3_finalize(s);
          if (sent && !chunk.isEmpty())
            sent = PQputCopyData(link.handle(), chunk.constData(), int(chunk.size())) == 1;
          // A null text ends the COPY normally. With an error text the server fails the COPY, so a
          // table read or sent in part is never taken for a complete one.
          PQputCopyEnd(link.handle(), sent && rc == SQLITE_DONE ? nullptr : "the file could not be read");
          // The server reports bad values and broken constraints here, not while the rows are
          // being sent. The loop below must read on until PQgetResult returns null, or the
          // connection would not accept the next command.
          PGresult *end = PQgetResult(link.handle());
          const bool copied = PQresultStatus(end) == PGRES_COMMAND_OK;
          const char *primary = PQresultErrorField(end, PG_DIAG_MESSAGE_PRIMARY);
          const QString error = primary ? QString::fromUtf8(primary) : QString();
          PQclear(end);
          while (PGresult *more = PQgetResult(link.handle()))
            PQclear(more);
          if (!copied)
            throw databaseError(QStringLiteral("%1: %2").arg(check.table, error));
        }

        // Row counts and the sums of every integer column on both sides.
        QStringList sumExprs;
        for (const QString &c : std::as_const(sums))
          sumExprs << QStringLiteral("SUM(%1)").arg(c);
        // The two-argument arg() fills %1 and %2 and leaves %3 for the table name, so one text
        // serves both sides. For the integer columns a and b it becomes "SELECT count(*), SUM(a),
        // SUM(b) FROM %3". The file's table name is quoted when it is put in, the server's is not.
        const QString select = QStringLiteral("SELECT count(*)%1%2 FROM %3")
                                   .arg(sumExprs.isEmpty() ? QString() : QStringLiteral(", "),
                                        sumExprs.join(QStringLiteral(", ")));
        const QStringList serverRow = link.rows(select.arg(table)).value(0);
        QStringList fileRow{QStringLiteral("0")};
        if (fileTables.contains(table))
          fileRow = file.rows(select.arg(QLatin1Char('"') + check.table + QLatin1Char('"'))).value(0);
        check.serverRows = serverRow.value(0).toLongLong();
        check.fileRows = fileRow.value(0).toLongLong();
        // Column 0 of each row is the count, so the sum of sums[i] stands at i + 1. Values 1, 2
        // and 3 in column a give "a=6;" on both sides. An empty table gives "a=;", since SUM over
        // no rows is NULL on both.
        for (int i = 0; i < sums.size(); ++i) {
          check.serverSum += sums[i] + QLatin1Char('=') + serverRow.value(i + 1) + QLatin1Char(';');
          check.fileSum += sums[i] + QLatin1Char('=') + fileRow.value(i + 1) + QLatin1Char(';');
        }
        result.tables << check;
      }
      bool agree = true;
      for (const TableCheck &t : std::as_const(result.tables))
        agree = agree && t.agrees();
      // Returns rather than throws, so the caller also gets the list of tables and can see where
      // the two sides differ.
      if (!agree) {
        PQclear(PQexec(link.handle(), "ROLLBACK"));
        result.errorText = QStringLiteral("The rows on the server do not agree with the file");
        return result;
      }
      link.exec(QStringLiteral("COMMIT"));
    } catch (...) {
      PQclear(PQexec(link.handle(), "ROLLBACK"));
      throw;
    }
    // Fresh statistics for the planner after a whole new set of rows.
    PQclear(PQexec(link.handle(), "ANALYZE"));
    result.ok = true;
  } catch (const ZvError &e) {
    result.ok = false;
    result.errorText = e.message();
  }
  return result;
}

namespace {
// A client tool of the server: its own version first (Debian keeps it beside the server).
QString serverTool(const QString &name) {
  // Given a list of paths, findExecutable searches just those; the second call searches PATH. The
  // choice matters because pg_dump refuses a server of a newer major version than its own.
  const QString tool = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/lib/postgresql/15/bin")});
  return tool.isEmpty() ? QStandardPaths::findExecutable(name) : tool;
}

QProcessEnvironment passwordEnvironment(const ServerAddress &address) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!address.password.isEmpty())
    env.insert(QStringLiteral("PGPASSWORD"), address.password);
  return env;
}
} // namespace

bool Dump(const ServerAddress &address, const QString &outFile, QString *errorText) {
  const QString tool = serverTool(QStringLiteral("pg_dump"));
  if (tool.isEmpty()) {
    *errorText = QStringLiteral("pg_dump is not installed (postgresql-client-15)");
    return false;
  }
  // The password goes to the tool as PGPASSWORD, which libpq reads, and is cleared from the copy
  // used for --dbname because a process's arguments show up in process listings.
  ServerAddress withoutPassword = address;
  withoutPassword.password.clear();
  QProcess dump;
  dump.setProcessEnvironment(passwordEnvironment(address));
  // RestoreDump reads this output itself, statement by statement and with the rows in COPY blocks,
  // so the format must stay plain. Without owners and privileges the dump does not depend on the
  // roles of the server it came from.
  dump.start(tool, {QStringLiteral("--dbname=") + withoutPassword.conninfo(), QStringLiteral("--schema=") + QLatin1String(kSchema),
                    QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--format=plain"),
                    QStringLiteral("--file=") + outFile});
  // Waits at most 30 minutes (1,800,000 ms). waitForFinished also returns false when the tool
  // could not be started, and the exit code means something only after a normal exit. A process
  // still running is killed when dump goes out of scope.
  if (!dump.waitForFinished(30 * 60 * 1000) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
    *errorText = QStringLiteral("pg_dump: ") + QString::fromUtf8(dump.readAllStandardError()).trimmed();
    return false;
  }
  if (!DumpComplete(outFile)) {
    *errorText = QStringLiteral("pg_dump wrote an incomplete dump");
    return false;
  }
  return true;
}

// Looks for pg_dump's closing comment in the last 512 bytes, so a large dump need not be read
// through. A file shorter than that is read from its start: for 300 bytes the offset would be
// -212, and max makes it 0.
bool DumpComplete(const QString &dumpFile) {
  QFile file(dumpFile);
  if (!file.open(QIODevice::ReadOnly) || file.size() < 64)
    return false;
  // The closing comment, and after it the \unrestrict line of newer tools.
  file.seek(std::max<qint64>(0, file.size() - 512));
  return file.readAll().contains("PostgreSQL database dump complete");
}

namespace {
// The connections of other programs and stations to the database (the
// caller's own not counted).
const char *const kOthersQuery =
    "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
    "AND backend_type = 'client backend'";
// What the switch's last check raises when someone connected meanwhile.
const char *const kInUseMark = "pelarin-restore: database in use";

// COPY's text form of a value: backslash escapes, \N for NULL.
QString copyValue(const QByteArray &field) {
  // NULL is recognised before any unescaping. A text value \N is stored with a doubled backslash,
  // so it differs here and comes out as the two characters.
  if (field == "\\N")
    return QString();
  QByteArray out;
  out.reserve(field.size());
  for (int i = 0; i < field.size(); ++i) {
    const char c = field.at(i);
    if (c != '\\' || i + 1 == field.size()) {
      out += c;
      continue;
    }
    const char next = field.at(++i);
    switch (next) {
    case 't': out += '\t'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    default: out += next; break;
    }
  }
  return QString::fromUtf8(out);
}
} // namespace

// Finds the program's DBVersion in a dump without a server. It scans for the COPY header of the
// setting table, takes the column positions from it, then reads rows up to the one named
// DBVersion. With a header listing (settingname, settingvalue) the positions are 0 and 1. An
// unreadable file, a missing column or a missing row gives an empty string.
QString DumpVersion(const QString &dumpFile) {
  QFile file(dumpFile);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray head = QByteArray("COPY ") + kSchema + ".setting (";
  int nameColumn = -1, valueColumn = -1;
  bool inSetting = false;
  while (!file.atEnd()) {
    QByteArray line = file.readLine();
    if (line.endsWith('\n'))
      line.chop(1);
    if (!inSetting) {
      if (!line.startsWith(head))
        continue;
      const int close = line.indexOf(')');
      if (close < 0)
        return {};
      const QList<QByteArray> columns = line.mid(head.size(), close - head.size()).split(',');
      for (int i = 0; i < columns.size(); ++i) {
        const QByteArray column = columns.at(i).trimmed().toLower();
        if (column == "settingname")
          nameColumn = i;
        else if (column == "settingvalue")
          valueColumn = i;
      }
      if (nameColumn < 0 || valueColumn < 0)
        return {};
      inSetting = true;
      continue;
    }
    // This line ends the table's rows. DBVersion was not among them, so the rest of the dump need
    // not be read.
    if (line == "\\.")
      return {};
    // Splitting at tabs is exact, because COPY writes a tab inside a value as an escape. The size
    // is checked before the fields are used, so a short line is passed over.
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() > std::max(nameColumn, valueColumn) && copyValue(fields.at(nameColumn)) == QLatin1String("DBVersion"))
      return copyValue(fields.at(valueColumn));
  }
  return {};
}

namespace {

// Every object of the shop's schema a restore compares, by kind and name, with
// what defines it as the server reads it back: tables and their columns (type,
// collation, default, not null), constraints, indexes, functions and
// aggregates (with their source and attributes), triggers, rules, policies.
const char *const kSchemaObjects[] = {
    "SELECT 'relation ' || c.relname, concat_ws(' | ', c.relkind, c.relpersistence, c.relrowsecurity, "
    "c.relforcerowsecurity, array_to_string(c.reloptions, ','), c.relispartition) "
    "FROM pg_class c WHERE c.relnamespace = 'pelarin'::regnamespace AND c.relkind NOT IN ('i', 'I')",
    "SELECT 'column ' || c.relname || '.' || a.attname, concat_ws(' | ', format_type(a.atttypid, a.atttypmod), "
    "a.attnotnull, co.collname, pg_get_expr(d.adbin, d.adrelid), a.attidentity, a.attgenerated) "
    "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
    "LEFT JOIN pg_collation co ON co.oid = a.attcollation "
    "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
    "WHERE c.relnamespace = 'pelarin'::regnamespace AND c.relkind NOT IN ('i', 'I', 'S') "
    "AND a.attnum > 0 AND NOT a.attisdropped",
    "SELECT 'constraint ' || COALESCE(c.relname, '') || '.' || k.conname, pg_get_constraintdef(k.oid) "
    "FROM pg_constraint k LEFT JOIN pg_class c ON c.oid = k.conrelid WHERE k.connamespace = 'pelarin'::regnamespace",
    "SELECT 'index ' || c.relname, pg_get_indexdef(c.oid) FROM pg_class c "
    "WHERE c.relnamespace = 'pelarin'::regnamespace AND c.relkind IN ('i', 'I')",
    "SELECT 'function ' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')', "
    "concat_ws(' | ', p.prokind, pg_get_function_result(p.oid), l.lanname, p.prosecdef, p.provolatile, "
    "p.proisstrict, p.proretset, p.proleakproof, p.proparallel, array_to_string(p.proconfig, ','), p.prosrc, "
    "p.probin, g.aggtransfn::regprocedure::text, format_type(g.aggtranstype, NULL), g.aggfinalfn::text, g.agginitval) "
    "FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang LEFT JOIN pg_aggregate g ON g.aggfnoid = p.oid "
    "WHERE p.pronamespace = 'pelarin'::regnamespace",
    "SELECT 'trigger ' || c.relname || '.' || t.tgname, pg_get_triggerdef(t.oid) || ' ' || t.tgenabled::text "
    "FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
    "WHERE c.relnamespace = 'pelarin'::regnamespace AND NOT t.tgisinternal",
    "SELECT 'rule ' || c.relname || '.' || r.rulename, pg_get_ruledef(r.oid) FROM pg_rewrite r "
    "JOIN pg_class c ON c.oid = r.ev_class WHERE c.relnamespace = 'pelarin'::regnamespace",
    "SELECT 'policy ' || c.relname || '.' || p.polname, p.polcmd::text FROM pg_policy p "
    "JOIN pg_class c ON c.oid = p.polrelid WHERE c.relnamespace = 'pelarin'::regnamespace",
    "SELECT 'type ' || t.typname, t.typtype::text FROM pg_type t "
    "WHERE t.typnamespace = 'pelarin'::regnamespace AND t.typrelid = 0 AND t.typcategory <> 'A'",
};

using SchemaObjects = QMap<QString, QString>;

// The last argument of set_config limits the change to the current transaction, so this must be
// called inside one. The path stays changed for the statements that follow there, which is why
// RestoreDump sets it again before its last checks. Both sides of a comparison have to be read
// through this function, as the definitions are compared as text.
SchemaObjects schemaObjects(Link &link) {
  // Names read back in full whichever schemas the session searches.
  link.exec(QStringLiteral("SELECT pg_catalog.set_config('search_path', '', true)"));
  SchemaObjects objects;
  for (const char *query : kSchemaObjects)
    for (const QStringList &row : link.rows(QLatin1String(query)))
      objects.insert(row.value(0), row.value(1));
  return objects;
}

// The objects the program's own scripts make at dbVersion, built where the
// restored schema is to stand and rolled back at once: the server's forms of
// the schema and its seed, then every upgrade script up to that DBVersion, as
// a shop's database gets them. The caller's transaction has renamed the live
// schema away.
SchemaObjects referenceObjects(Link &link, double dbVersion) {
  // The savepoint lets the reference be built in the caller's transaction and removed without
  // ending it. Rolling back to it also undoes the search path; the savepoint itself survives that
  // and is released separately. Afterwards the schema's name is free again for the dump.
  link.exec(QStringLiteral("SAVEPOINT pelarin_reference"));
  link.exec(QStringLiteral("CREATE SCHEMA %1").arg(QLatin1String(kSchema)));
  link.exec(QStringLiteral("SET LOCAL search_path TO %1, public").arg(QLatin1String(kSchema)));
  for (const QString &statement : CreationStatements())
    link.exec(statement);
  bool upgraded = false;
  for (const ProgramSchema::Upgrade &upgrade : ProgramSchema::Upgrades()) {
    // Relies on Upgrades() being in ascending order, since the first newer one ends the loop. For
    // a dump at version 5 and upgrades 4, 5 and 6, the scripts of 4 and 5 run.
    if (upgrade.dbVer > dbVersion)
      break;
    for (const QString &statement : ServerSql::script(QString::fromUtf8(upgrade.sqlText)))
      link.exec(statement);
    upgraded = true;
  }
  if (upgraded) // as an upgrade leaves it
    link.exec(ServerSql::persianKeyFunction());
  const SchemaObjects reference = schemaObjects(link);
  link.exec(QStringLiteral("ROLLBACK TO SAVEPOINT pelarin_reference"));
  link.exec(QStringLiteral("RELEASE SAVEPOINT pelarin_reference"));
  return reference;
}

// The first restored object the reference does not hold as it is ("trigger
// factor.tr_x"); empty when there is none. A missing object is no fault (a
// database of an older program), as for the file's restore.
QString firstForeign(const SchemaObjects &restored, const SchemaObjects &reference) {
  // The comparison goes one way: each restored object must be in the reference under the same key
  // and with exactly the same definition text. That allows it to run on a half-loaded schema too,
  // where many objects are still to come.
  for (auto it = restored.cbegin(); it != restored.cend(); ++it) {
    const auto known = reference.constFind(it.key());
    if (known == reference.cend() || *known != it.value())
      return it.key();
  }
  return {};
}

// Raised inside the switch when the snapshot is not a backup of ours.
struct Foreign {
  // RestoreDump hands text to the caller as the error and object as the name of what was refused.
  // The type is separate from ZvError so that this case can be told from a server failure.
  QString text;
  QString object;
};

// Call it before PQclear, as the text belongs to the result. The connection's message stands in
// when the result is null or has none.
QString databaseMessage(PGresult *r, pg_conn *connection) {
  const QString text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
  return text.isEmpty() ? QString::fromUtf8(PQerrorMessage(connection)).trimmed() : text;
}

// Loads a dump on the link, inside the caller's transaction, one statement at
// a time as the reader gives them (each one of the forms of our own dumps;
// the server takes exactly one statement per call), COPY's rows through
// libpq's copy calls. Nothing reads the text as client commands (psql would
// run a "\\!" line as a shell command). Before the first rows go in, the
// definitions made so far must be the program's (beforeRows): no code but ours
// runs while the rows load. Throws ZvError, or Foreign.
void loadDump(pg_conn *connection, QFile &dump, const LoadProgress &progress, const std::function<void()> &beforeRows) {
  qint64 told = 0;
  const auto tell = [&] {
    // About every megabyte read.
    if (progress && dump.pos() - told >= (1 << 20)) {
      told = dump.pos();
      progress(told, dump.size());
    }
  };
  ServerDump::Reader reader(dump);
  for (;;) {
    const ServerDump::Piece piece = reader.next();
    if (piece.kind == ServerDump::Piece::Kind::End)
      return;
    if (piece.kind == ServerDump::Piece::Kind::Refused)
      throw Foreign{piece.refusal, piece.shown};
    // A dump without rows may never get here, so the caller repeats the check after the load.
    if (piece.firstRows)
      beforeRows();
    // PQexecParams is used although there are no parameters: it refuses a text with more than one
    // statement, which PQexec would run.
    PGresult *r = piece.kind == ServerDump::Piece::Kind::Copy
                      ? PQexec(connection, piece.text.constData())
                      : PQexecParams(connection, piece.text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    const QString message = databaseMessage(r, connection);
    PQclear(r);
    if (piece.kind == ServerDump::Piece::Kind::Statement) {
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw databaseError(message);
      tell();
      continue;
    }
    if (status != PGRES_COPY_IN)
      throw databaseError(message.isEmpty() ? QStringLiteral("Not a COPY: ") + QString::fromUtf8(piece.text.left(200))
                                            : message);
    QByteArray row;
    bool ended = false;
    // nextRow returns false both at the end of the block and when the file breaks off; ended tells
    // the two apart. In the second case the text passed to PQputCopyEnd makes the server reject
    // the block, and the error arrives with the results below.
    while (reader.nextRow(&row, &ended)) {
      if (PQputCopyData(connection, row.constData(), int(row.size())) != 1)
        throw databaseError(QString::fromUtf8(PQerrorMessage(connection)).trimmed());
      tell();
    }
    if (PQputCopyEnd(connection, ended ? nullptr : "the dump ends inside its rows") != 1)
      throw databaseError(QString::fromUtf8(PQerrorMessage(connection)).trimmed());
    QString failed;
    // Results are read until null, even after an error, because the connection takes no new
    // statement before that. The first error is the one reported.
    while (PGresult *done = PQgetResult(connection)) {
      if (PQresultStatus(done) != PGRES_COMMAND_OK && failed.isEmpty())
        failed = QString::fromUtf8(PQresultErrorMessage(done)).trimmed();
      PQclear(done);
    }
    if (!failed.isEmpty())
      throw databaseError(failed);
  }
}

} // namespace

// Puts a dump in place of the live schema. After Done the former schema still stands beside the
// new one under the name keptAs; it goes into the SQL unquoted and must be a plain name not yet in
// use. After other results nothing has been committed. errorText must point to a string, while
// progress and foreignObject may be left empty.
SwitchResult RestoreDump(const ServerAddress &address, const QString &dumpFile, const QString &keptAs,
                         QString *errorText, const LoadProgress &progress, QString *foreignObject) {
  QFile dump(dumpFile);
  if (!dump.open(QIODevice::ReadOnly)) {
    *errorText = QStringLiteral("Cannot read %1").arg(dumpFile);
    return SwitchResult::Failed;
  }
  // Nothing of a snapshot runs unless all of it is in the forms of ours.
  QString shown;
  const QString refused = ServerDump::FirstRefused(dumpFile, &shown);
  if (!refused.isEmpty()) {
    *errorText = refused;
    if (foreignObject)
      *foreignObject = shown;
    return SwitchResult::Foreign;
  }
  // A dump without a DBVersion gives 0 here; the check after the load then refuses it.
  const double dbVersion = DumpVersion(dumpFile).toDouble();
  std::unique_ptr<Link> link;
  try {
    link = std::make_unique<Link>(address);
    // A connection just closed (this program's own, before its restore) leaves
    // the server's list a moment later: a short wait before counting it.
    QString others = link->scalar(QLatin1String(kOthersQuery));
    // At most 20 waits of 100 ms, so about two seconds, ending as soon as no other connection is
    // counted.
    for (int wait = 0; wait < 20 && others != QLatin1String("0"); ++wait) {
      QThread::msleep(100);
      others = link->scalar(QLatin1String(kOthersQuery));
    }
    if (others != QLatin1String("0")) {
      *errorText = QStringLiteral("%1 other connections use the database: close Pelarin on every station first").arg(others);
      return SwitchResult::InUse;
    }
  } catch (const ZvError &e) {
    *errorText = e.message();
    return SwitchResult::Unreachable;
  }
  // The rename, the dump and the checks, all of it one transaction. A station
  // that connected while the dump loaded would keep using the renamed tables:
  // the last check counts the connections again, inside the transaction.
  try {
    link->exec(QStringLiteral("BEGIN"));
    // The rename comes first because both the reference and the dump create a schema of the live
    // name. It changes no table, so a rollback simply gives the old name back.
    link->exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(QLatin1String(kSchema), keptAs));
    // What the program's scripts make at the snapshot's DBVersion; the restored
    // schema is held to it before its rows go in and again when it stands whole.
    const SchemaObjects reference = referenceObjects(*link, dbVersion);
    // Used twice: loadDump calls it before the first rows, when the tables stand but later objects
    // may not, and it runs again after the load to cover what the dump created after its rows,
    // such as constraints, indexes and triggers.
    const auto matchesReference = [&] {
      const QString foreign = firstForeign(schemaObjects(*link), reference);
      if (!foreign.isEmpty())
        throw Foreign{QStringLiteral("The server snapshot holds %1, which is not part of the program's schema").arg(foreign),
                      foreign};
    };
    loadDump(link->handle(), dump, progress, matchesReference);
    matchesReference();
    if (progress)
      progress(dump.size(), dump.size());
    // The dump's own settings (an empty search_path) are undone for the checks.
    link->exec(QStringLiteral("SET LOCAL search_path TO pelarin, public"));
    // Any exception in this block aborts the transaction, so COMMIT is not reached. The two
    // PERFORM lines need no rows; they fail if the table does not exist. arg() puts the connection
    // count in at both places of %1 and the mark in the message that the catch below looks for.
    link->exec(QStringLiteral("DO $$ BEGIN\n"
                              "  IF NOT EXISTS (SELECT 1 FROM pelarin.Setting WHERE SettingName = 'DBVersion') THEN\n"
                              "    RAISE EXCEPTION 'the restored database has no DBVersion';\n"
                              "  END IF;\n"
                              "  PERFORM 1 FROM pelarin.Users LIMIT 1;\n"
                              "  PERFORM 1 FROM pelarin.Factor LIMIT 1;\n"
                              "  FOR i IN 1..20 LOOP\n"
                              "    EXIT WHEN (%1) = 0;\n"
                              "    PERFORM pg_sleep(0.1);\n"
                              "  END LOOP;\n"
                              "  IF (%1) > 0 THEN\n"
                              "    RAISE EXCEPTION '%2';\n"
                              "  END IF;\n"
                              "END $$")
                   .arg(QLatin1String(kOthersQuery), QLatin1String(kInUseMark)));
    link->exec(QStringLiteral("COMMIT"));
  } catch (const Foreign &foreign) {
    link.reset(); // rolled back
    *errorText = foreign.text;
    if (foreignObject)
      *foreignObject = foreign.object;
    return SwitchResult::Foreign;
  } catch (const ZvError &e) {
    // Closing the link without a commit rolls everything back.
    link.reset();
    // The mark is found in the server's message. Link::rows also appends the SQL, but cut to 200
    // characters, and the mark stands later than that in the block. If the cut were lengthened or
    // the check moved to the front, other failures of the block would be reported as InUse too.
    if (e.message().contains(QLatin1String(kInUseMark))) {
      *errorText = QStringLiteral("Another connection began to use the database during the restore: close Pelarin "
                                  "on every station first");
      return SwitchResult::InUse;
    }
    *errorText = QStringLiteral("The restore was rolled back: ") + e.message();
    return SwitchResult::Failed;
  }
  return SwitchResult::Done;
}

} // namespace ServerDatabase
