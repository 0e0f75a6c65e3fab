#include "common/serverdatabase.h"

#include "common/passworddigest.h"
#include "common/safeextract.h"
#include "common/serverquery.h"
#include "common/serversql.h"
#include "common/zverror.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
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

QString resourceText(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ZvError(ZvErrorClass::InputOutput, QStringLiteral("Cannot read %1").arg(path));
  return QString::fromUtf8(file.readAll());
}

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
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
      sqlite3_close(m_db);
      m_db = nullptr;
      throw databaseError(QStringLiteral("%1: %2").arg(path, text));
    }
  }
  ~FileDb() { sqlite3_close(m_db); }
  sqlite3_stmt *prepare(const QString &sql) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
      throw databaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return statement;
  }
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
  switch (sqlite3_column_type(s, column)) {
  case SQLITE_NULL: line += "\\N"; return;
  case SQLITE_INTEGER: line += QByteArray::number(qlonglong(sqlite3_column_int64(s, column))); return;
  case SQLITE_FLOAT: line += QByteArray::number(sqlite3_column_double(s, column), 'g', 17); return;
  case SQLITE_BLOB:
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
  QHash<QString, QSet<QString>> needs;
  for (const QStringList &r : references)
    if (r.value(0) != r.value(1))
      needs[r.value(0)].insert(r.value(1));
  QStringList order;
  QSet<QString> placed;
  QStringList left = tables;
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
    const QString text = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
    PQfinish(m_connection);
    m_connection = nullptr;
    throw databaseError(QStringLiteral("%1: %2").arg(address.display(), text));
  }
  exec(QStringLiteral("SET client_min_messages TO warning"));
}

Link::~Link() { PQfinish(m_connection); }

void Link::exec(const QString &sql, const QVariantList &values) { rows(sql, values); }

QList<QStringList> Link::rows(const QString &sql, const QVariantList &values) {
  QList<QByteArray> bytes;
  QList<const char *> pointers;
  for (const QVariant &v : values) {
    bytes << v.toString().toUtf8();
    pointers << (v.isNull() ? nullptr : bytes.last().constData());
  }
  PGresult *r = values.isEmpty() ? PQexec(m_connection, sql.toUtf8().constData())
                                 : PQexecParams(m_connection, sql.toUtf8().constData(), int(values.size()), nullptr,
                                                pointers.constData(), nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(r);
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

QString Link::scalar(const QString &sql, const QVariantList &values) {
  const QList<QStringList> r = rows(sql, values);
  return r.isEmpty() ? QString() : r.first().value(0);
}

Check TestConnection(const ServerAddress &address) {
  try {
    Link link(address);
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
  const QStringList statements = CreationStatements();
  link.exec(QStringLiteral("BEGIN"));
  try {
    const QString trgm = link.scalar(QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm'"));
    if (trgm == QLatin1String("0")) {
      try {
        link.exec(QStringLiteral("CREATE EXTENSION pg_trgm SCHEMA public"));
      } catch (const ZvError &e) {
        throw databaseError(QStringLiteral("pg_trgm is not installed in %1 and this user may not install it "
                                           "(as the server's administrator: CREATE EXTENSION pg_trgm): %2")
                                .arg(address.database, e.message()));
      }
    }
    link.exec(QStringLiteral("CREATE SCHEMA %1").arg(QLatin1String(kSchema)));
    link.exec(QStringLiteral("SET LOCAL search_path TO %1, public").arg(QLatin1String(kSchema)));
    for (const QString &s : statements)
      link.exec(s);
    if (!adminUser.isEmpty()) {
      link.exec(QStringLiteral("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                               "VALUES (1, $1, $2, 1, $3, $4)"),
                {adminUser, PasswordDigest::make(adminPassword), QStringLiteral("مدير"), QStringLiteral("سيستم")});
      // As in a shipped file: the administrator chooses his own password at his first sign-in.
      link.exec(QStringLiteral("INSERT INTO PasswordRenewal (UserId) VALUES (1)"));
    }
    link.exec(QStringLiteral("COMMIT"));
  } catch (...) {
    PQclear(PQexec(link.handle(), "ROLLBACK"));
    throw;
  }
}

ImportResult ImportFile(const ServerAddress &address, const QString &databaseFile) {
  ImportResult result;
  try {
    FileDb file(databaseFile);
    Link link(address);
    if (link.scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = $1"),
                    {QString::fromLatin1(kSchema)}) == QLatin1String("0"))
      throw databaseError(QStringLiteral("%1 holds no Pelarin database (pelarin-admin server-init)").arg(address.display()));
    link.exec(QStringLiteral("SET search_path TO %1, public").arg(QLatin1String(kSchema)));

    // The file's tables, without the embedded engine's own and its trigram table.
    QHash<QString, QString> fileTables; // lower case -> as named in the file
    QStringList virtualTables;
    for (const QStringList &r : file.rows(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
      if (r.value(1).startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
        virtualTables << r.value(0).toLower();
    for (const QStringList &r : file.rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
             "AND sql NOT LIKE 'CREATE VIRTUAL%'"))) {
      const QString lower = r.value(0).toLower();
      bool shadow = false;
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
    for (auto it = fileTables.cbegin(); it != fileTables.cend(); ++it)
      if (!serverTables.contains(it.key()))
        throw databaseError(QStringLiteral("The server has no table %1 of the file").arg(it.value()));

    const QStringList order = referencedFirst(
        serverTables, link.rows(QStringLiteral("SELECT conrelid::regclass::text, confrelid::regclass::text "
                                               "FROM pg_constraint WHERE contype = 'f' AND connamespace = $1::regnamespace"),
                                {QString::fromLatin1(kSchema)}));

    link.exec(QStringLiteral("BEGIN"));
    try {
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
        for (const QStringList &c : columns) {
          if (!fileColumns.contains(c.value(0)))
            continue;
          names << c.value(0);
          bytes << (c.value(1) == QLatin1String("bytea"));
          if (isIntegerType(c.value(1)))
            sums << c.value(0);
        }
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
          PQputCopyEnd(link.handle(), sent && rc == SQLITE_DONE ? nullptr : "the file could not be read");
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
        const QString select = QStringLiteral("SELECT count(*)%1%2 FROM %3")
                                   .arg(sumExprs.isEmpty() ? QString() : QStringLiteral(", "),
                                        sumExprs.join(QStringLiteral(", ")));
        const QStringList serverRow = link.rows(select.arg(table)).value(0);
        QStringList fileRow{QStringLiteral("0")};
        if (fileTables.contains(table))
          fileRow = file.rows(select.arg(QLatin1Char('"') + check.table + QLatin1Char('"'))).value(0);
        check.serverRows = serverRow.value(0).toLongLong();
        check.fileRows = fileRow.value(0).toLongLong();
        for (int i = 0; i < sums.size(); ++i) {
          check.serverSum += sums[i] + QLatin1Char('=') + serverRow.value(i + 1) + QLatin1Char(';');
          check.fileSum += sums[i] + QLatin1Char('=') + fileRow.value(i + 1) + QLatin1Char(';');
        }
        result.tables << check;
      }
      bool agree = true;
      for (const TableCheck &t : std::as_const(result.tables))
        agree = agree && t.agrees();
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
  ServerAddress withoutPassword = address;
  withoutPassword.password.clear();
  QProcess dump;
  dump.setProcessEnvironment(passwordEnvironment(address));
  dump.start(tool, {QStringLiteral("--dbname=") + withoutPassword.conninfo(), QStringLiteral("--schema=") + QLatin1String(kSchema),
                    QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--format=plain"),
                    QStringLiteral("--file=") + outFile});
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
    if (line == "\\.")
      return {};
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() > std::max(nameColumn, valueColumn) && copyValue(fields.at(nameColumn)) == QLatin1String("DBVersion"))
      return copyValue(fields.at(valueColumn));
  }
  return {};
}

namespace {

// Loads a dump's statements and rows on the link, inside the caller's
// transaction: the statements go to the server as they are, COPY's rows through
// libpq's copy calls. Nothing reads the text as client commands (psql would run
// a "\\!" line as a shell command): the only client lines of pg_dump's own output,
// its \\restrict and \\unrestrict guards, are left out; any other reaches the
// server as SQL and fails there. Throws ZvError.
void loadDump(pg_conn *connection, QFile &dump, const LoadProgress &progress) {
  QByteArray statements;
  qint64 told = 0;
  const auto tell = [&] {
    // About every megabyte read.
    if (progress && dump.pos() - told >= (1 << 20)) {
      told = dump.pos();
      progress(told, dump.size());
    }
  };
  const auto runStatements = [&] {
    if (statements.trimmed().isEmpty())
      return;
    PGresult *r = PQexec(connection, statements.constData());
    const ExecStatusType status = PQresultStatus(r);
    const QString text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    // Comments alone are an empty query.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
      throw databaseError(text);
    statements.clear();
  };
  while (!dump.atEnd()) {
    const QByteArray line = dump.readLine();
    if (line.startsWith("\\restrict ") || line.startsWith("\\unrestrict "))
      continue;
    if (!(line.startsWith("COPY ") && line.trimmed().endsWith("FROM stdin;"))) {
      statements += line;
      continue;
    }
    runStatements();
    PGresult *r = PQexec(connection, line.constData());
    const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    const QString refused = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!copying)
      throw databaseError(refused.isEmpty() ? QStringLiteral("Not a COPY: ") + QString::fromUtf8(line.left(200)) : refused);
    bool ended = false;
    while (!dump.atEnd()) {
      const QByteArray row = dump.readLine();
      if (row == "\\.\n" || row == "\\.") {
        ended = true;
        break;
      }
      if (PQputCopyData(connection, row.constData(), int(row.size())) != 1)
        throw databaseError(QString::fromUtf8(PQerrorMessage(connection)).trimmed());
      tell();
    }
    if (PQputCopyEnd(connection, ended ? nullptr : "the dump ends inside its rows") != 1)
      throw databaseError(QString::fromUtf8(PQerrorMessage(connection)).trimmed());
    QString failed;
    while (PGresult *done = PQgetResult(connection)) {
      if (PQresultStatus(done) != PGRES_COMMAND_OK && failed.isEmpty())
        failed = QString::fromUtf8(PQresultErrorMessage(done)).trimmed();
      PQclear(done);
    }
    if (!failed.isEmpty())
      throw databaseError(failed);
  }
  runStatements();
}

} // namespace

SwitchResult RestoreDump(const ServerAddress &address, const QString &dumpFile, const QString &keptAs,
                         QString *errorText, const LoadProgress &progress) {
  QFile dump(dumpFile);
  if (!dump.open(QIODevice::ReadOnly)) {
    *errorText = QStringLiteral("Cannot read %1").arg(dumpFile);
    return SwitchResult::Failed;
  }
  std::unique_ptr<Link> link;
  try {
    link = std::make_unique<Link>(address);
    // A connection just closed (this program's own, before its restore) leaves
    // the server's list a moment later: a short wait before counting it.
    QString others = link->scalar(QLatin1String(kOthersQuery));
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
    link->exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(QLatin1String(kSchema), keptAs));
    loadDump(link->handle(), dump, progress);
    if (progress)
      progress(dump.size(), dump.size());
    // The dump's own settings (an empty search_path) are undone for the checks.
    link->exec(QStringLiteral("SET LOCAL search_path TO pelarin, public"));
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
  } catch (const ZvError &e) {
    // Closing the link without a commit rolls everything back.
    link.reset();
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
