#include "common/connection.h"

#include "common/persianorder.h"
#include "common/programschema.h"
#include "common/serverquery.h"
#include "common/zverror.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

const char *const TConnectionForm::kConnectionName = "SQLConn";

namespace {
const int kBusyTimeoutMs = 5000;

ZvError databaseError(const QString &text) { return ZvError(ZvErrorClass::Database, text); }

// The open connection's native handle, kept from open() to close().
sqlite3 *s_handle = nullptr;
// The same on a server connection, and where it leads.
PGconn *s_server = nullptr;
ServerAddress s_address;
bool s_needsPassword = false;
bool s_passwordRefused = false;

const QString kFileDriver = QStringLiteral("QSQLITE");
const QString kServerDriver = QStringLiteral("QPSQL");

PGconn *serverDriverHandle(const QSqlDatabase &db) {
  const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
    return nullptr;
  return *static_cast<PGconn *const *>(handle.constData());
}

// Forgets the native handles and the statements kept on them.
void dropHandles() {
  StatementCache::clear();
  ServerQuery::forget();
  s_handle = nullptr;
  s_server = nullptr;
}

// The registered connection with the given driver (registered again when it
// had the other engine's).
QSqlDatabase registered(const QString &driver) {
  const char *name = TConnectionForm::kConnectionName;
  if (QSqlDatabase::contains(name)) {
    {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      if (db.driverName() == driver)
        return db;
      dropHandles();
      db.close();
    }
    QSqlDatabase::removeDatabase(name);
  }
  return QSqlDatabase::addDatabase(driver, name);
}

sqlite3 *driverHandle(const QSqlDatabase &db) {
  const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
    return nullptr;
  return *static_cast<sqlite3 *const *>(handle.constData());
}

// Kept statements by their text, on the handle they were prepared on.
struct Statements {
  sqlite3 *db = nullptr;
  QHash<QString, StatementCache::Slot *> kept;
};
Statements &statements() {
  static Statements s;
  return s;
}
// More different texts than this and the kept ones are let go.
constexpr int kMaxKeptStatements = 64;

void runPragma(QSqlDatabase &db, const QString &pragma) {
  QSqlQuery query(db);
  if (!query.exec(pragma))
    throw databaseError(query.lastError().text());
}
} // namespace

void TConnectionForm::create() {
  if (!QSqlDatabase::contains(kConnectionName))
    QSqlDatabase::addDatabase(kFileDriver, kConnectionName);
}

void TConnectionForm::open(const QString &databasePath) {
  if (IsServerUri(databasePath)) {
    openServer(ParseServerUri(databasePath));
    return;
  }
  QSqlDatabase db = registered(kFileDriver);
  dropHandles();
  if (db.isOpen())
    db.close();
  // SQLite would silently create an empty file; a missing database is an error here.
  if (!QFileInfo(databasePath).isFile())
    throw databaseError(QStringLiteral("Database file not found: %1").arg(QDir::toNativeSeparators(databasePath)));
  db.setDatabaseName(databasePath);
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
  if (!db.open())
    throw databaseError(db.lastError().text());
  try {
    runPragma(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    runPragma(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
    // EXTRA also syncs the folder after the journal is deleted: without it a power cut
    // just after a commit may bring the journal back and roll the commit back.
    runPragma(db, QStringLiteral("PRAGMA synchronous = EXTRA"));
    // Reading the schema proves the file is a database and not some other file.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
      throw databaseError(probe.lastError().text());
  } catch (...) {
    db.close();
    throw;
  }
  s_handle = driverHandle(db);
  // Every ORDER BY on Persian text sorts by the Persian alphabet.
  if (!PersianOrder::registerCollation(s_handle)) {
    s_handle = nullptr;
    db.close();
    throw databaseError(QStringLiteral("Cannot register the collation %1").arg(QLatin1String(PersianOrder::kCollation)));
  }
}

void TConnectionForm::openServer(const ServerAddress &address) {
  QSqlDatabase db = registered(kServerDriver);
  dropHandles();
  s_needsPassword = false;
  s_passwordRefused = false;
  if (db.isOpen())
    db.close();
  db.setHostName(address.host);
  db.setPort(address.port);
  db.setDatabaseName(address.database);
  db.setUserName(address.user);
  db.setPassword(address.password);
  db.setConnectOptions(QStringLiteral("sslmode=%1;application_name=Pelarin;connect_timeout=10")
                           .arg(address.sslMode.isEmpty() ? QStringLiteral("prefer") : address.sslMode));
  // Sums of 64-bit amounts come back as exact digits, never as a double.
  db.setNumericalPrecisionPolicy(QSql::HighPrecision);
  if (!db.open()) {
    const QString text = db.lastError().text();
    s_needsPassword = text.contains(QLatin1String("no password supplied"));
    s_passwordRefused = text.contains(QLatin1String("password authentication failed"));
    const bool refused = s_passwordRefused || text.contains(QLatin1String("no pg_hba.conf entry"));
    throw databaseError(
        ServerQuery::messageFor(s_needsPassword || refused ? QStringLiteral("28P01") : QStringLiteral("08001"), text) +
        QStringLiteral(" (%1)").arg(address.display()));
  }
  s_server = serverDriverHandle(db);
  try {
    if (!s_server)
      throw databaseError(QStringLiteral("Driver not loaded"));
    ServerQuery::exec(s_server, "SET search_path TO pelarin, public");
    ServerQuery::exec(s_server, "SET client_min_messages TO warning");
    // The shop's tables prove the database is Pelarin's and not some other one.
    PGresult *probe = PQexec(s_server, "SELECT 1 FROM pelarin.Setting LIMIT 1");
    const bool ok = PQresultStatus(probe) == PGRES_TUPLES_OK;
    PQclear(probe);
    if (!ok)
      throw databaseError(QStringLiteral("پایگاه داده %1 روی سرور، پایگاه دادهٔ پلارین نیست (pelarin-admin server-init).")
                              .arg(address.database));
    // Another station's newer program may have upgraded the database: this one
    // would not know its tables and columns.
    PGresult *version = PQexec(s_server, "SELECT SettingValue FROM pelarin.Setting WHERE SettingName = 'DBVersion'");
    const double stored = PQntuples(version) == 1 ? QByteArray(PQgetvalue(version, 0, 0)).trimmed().toDouble() : 0;
    PQclear(version);
    if (stored > TConnectionForm::knownDbVersion())
      throw databaseError(QStringLiteral("پایگاه داده روی سرور (نسخه %1) از این نسخهٔ برنامه جدیدتر است. "
                                         "برنامهٔ این ایستگاه را به‌روز کنید.")
                              .arg(stored));
  } catch (...) {
    dropHandles();
    db.close();
    throw;
  }
  s_address = address;
}

void TConnectionForm::openProgramFolder(const QString &programFolder) {
  const ConnectionSettings settings = ConnectionFile::read(programFolder);
  if (settings.engine == DbEngine::PostgreSQL)
    openServer(settings.server);
  else
    open(defaultDatabasePath(programFolder));
}

bool TConnectionForm::needsPassword() { return s_needsPassword; }

bool TConnectionForm::passwordRefused() { return s_passwordRefused; }

double TConnectionForm::knownDbVersion() {
  double newest = 0;
  for (const ProgramSchema::Upgrade &u : ProgramSchema::Upgrades())
    newest = std::max(newest, u.dbVer);
  return newest;
}

DbEngine TConnectionForm::engine() {
  if (QSqlDatabase::contains(kConnectionName) &&
      QSqlDatabase::database(kConnectionName, false).driverName() == kServerDriver)
    return DbEngine::PostgreSQL;
  return DbEngine::SQLite;
}

ServerAddress TConnectionForm::serverAddress() { return s_address; }

ServerAddress TConnectionForm::withRunPassword(ServerAddress address) {
  if (address.password.isEmpty() && s_address.host == address.host && s_address.port == address.port &&
      s_address.database == address.database && s_address.user == address.user)
    address.password = s_address.password;
  return address;
}

pg_conn *TConnectionForm::serverHandle() { return s_server; }

void TConnectionForm::close() {
  if (QSqlDatabase::contains(kConnectionName)) {
    QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
    if (db.isOpen() && s_handle) {
      // Keeps the planner's statistics current, so the lists keep their index plans
      // as the tables grow; cheap when nothing changed.
      QSqlQuery(db).exec(QStringLiteral("PRAGMA optimize"));
    }
    // The driver cannot close a handle with statements still prepared on it.
    dropHandles();
    db.close();
  }
}

void TConnectionForm::reconnect(int pauseMs) {
  const bool server = engine() == DbEngine::PostgreSQL;
  const QString path = databasePath();
  const ServerAddress address = s_address;
  close();
  QThread::msleep(static_cast<unsigned long>(pauseMs));
  if (server)
    openServer(address);
  else
    open(path);
}

bool TConnectionForm::isOpen() {
  return QSqlDatabase::contains(kConnectionName) && QSqlDatabase::database(kConnectionName, false).isOpen();
}

QString TConnectionForm::databasePath() {
  if (!QSqlDatabase::contains(kConnectionName))
    return {};
  if (engine() == DbEngine::PostgreSQL)
    return s_address.uri();
  return QSqlDatabase::database(kConnectionName, false).databaseName();
}

void TConnectionForm::destroy() {
  if (!QSqlDatabase::contains(kConnectionName))
    return;
  {
    QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
    dropHandles();
    db.close();
  }
  QSqlDatabase::removeDatabase(kConnectionName);
}

QString TConnectionForm::defaultDatabasePath(const QString &programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("DB/Pelarin.db"));
}

sqlite3 *TConnectionForm::nativeHandle() { return s_handle; }

struct StatementCache::Slot {
  sqlite3_stmt *statement = nullptr;
  bool taken = false;
  bool dropped = false; // let go while taken: finalized when it comes back
};

StatementCache::Taken StatementCache::take(const QString &sql) {
  sqlite3 *db = s_handle;
  Statements &s = statements();
  if (s.db != db) {
    clear();
    s.db = db;
  }
  if (!db)
    throw databaseError(QStringLiteral("Driver not loaded"));
  const auto it = s.kept.constFind(sql);
  if (it != s.kept.constEnd() && !it.value()->taken) {
    it.value()->taken = true;
    return {it.value()->statement, it.value()};
  }
  sqlite3_stmt *statement = nullptr;
  const QByteArray text = sql.toUtf8();
  const char *tail = nullptr;
  if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, &tail) != SQLITE_OK) {
    sqlite3_finalize(statement);
    throw databaseError(QString::fromUtf8(sqlite3_errmsg(db)));
  }
  // One statement per text, as the Qt driver allows (and with its message).
  if (tail && !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty()) {
    sqlite3_finalize(statement);
    throw databaseError(QString::fromUtf8(sqlite3_errmsg(db)));
  }
  if (!statement) // only blanks or a comment: nothing to run
    throw databaseError(QStringLiteral("Unable to execute statement"));
  if (it != s.kept.constEnd())
    return {statement, nullptr}; // the kept one is taken: this one is not kept
  if (s.kept.size() >= kMaxKeptStatements)
    clear();
  auto *slot = new Slot{statement, true, false};
  s.kept.insert(sql, slot);
  return {statement, slot};
}

void StatementCache::giveBack(const Taken &taken) {
  if (!taken.statement)
    return;
  if (!taken.slot || taken.slot->dropped) {
    sqlite3_finalize(taken.statement);
    delete taken.slot;
    return;
  }
  sqlite3_reset(taken.statement);
  sqlite3_clear_bindings(taken.statement);
  taken.slot->taken = false;
}

void StatementCache::clear() {
  Statements &s = statements();
  for (Slot *slot : std::as_const(s.kept)) {
    if (slot->taken) {
      slot->dropped = true;
      continue;
    }
    sqlite3_finalize(slot->statement);
    delete slot;
  }
  s.kept.clear();
}

int StatementCache::idleCount() {
  int idle = 0;
  for (const Slot *slot : std::as_const(statements().kept))
    idle += slot->taken ? 0 : 1;
  return idle;
}

QSqlDatabase SQLConn() { return QSqlDatabase::database(TConnectionForm::kConnectionName, false); }

namespace {
// Long enough for another station's save or a short admin command to end;
// short enough that a save held up by a restore says so soon.
int s_writeLockWaitMs = 10000;

bool busy(const QSqlError &error) {
  bool ok = false;
  const int code = error.nativeErrorCode().toInt(&ok);
  return ok && IsBusyCode(code);
}
} // namespace

bool IsBusyCode(int sqliteCode) {
  const int primary = sqliteCode & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

int Transaction::writeLockWaitMs() { return s_writeLockWaitMs; }
void Transaction::setWriteLockWaitMs(int ms) { s_writeLockWaitMs = ms; }

namespace {
std::function<void(bool)> &waitNotice() {
  static std::function<void(bool)> notice;
  return notice;
}

// A wait shorter than this is not worth a notice (a save of another window or station).
constexpr int kNoticeAfterMs = 300;

// The busy handler of BEGIN IMMEDIATE: retries until the lock comes free or
// the wait is over, telling the windows once the wait is noticeable.
struct LockWait {
  QElapsedTimer timer;
  bool noticed = false;
};
int waitForLock(void *arg, int count) {
  auto *wait = static_cast<LockWait *>(arg);
  if (count == 0)
    wait->timer.start();
  if (wait->timer.elapsed() >= s_writeLockWaitMs)
    return 0;
  if (!wait->noticed && wait->timer.elapsed() >= kNoticeAfterMs && waitNotice()) {
    wait->noticed = true;
    waitNotice()(true);
  }
  sqlite3_sleep(20);
  return 1;
}
} // namespace

void Transaction::setWaitNotice(std::function<void(bool waiting)> notice) { waitNotice() = std::move(notice); }

Transaction::Transaction() {
  if (PGconn *server = s_server) {
    try {
      // Another station's write is waited on as long as the file's lock is;
      // after that the write is refused the same way (55P03: lock not available).
      // One round trip: the three go to the server as one query.
      const QByteArray begin = "BEGIN; SET LOCAL lock_timeout = " + QByteArray::number(s_writeLockWaitMs) +
                               "; SELECT pg_advisory_xact_lock(" + QByteArray::number(kServerWriteLock) + ")";
      ServerQuery::exec(server, begin.constData());
    } catch (const ZvError &) {
      const bool held = ServerQuery::lastState() == QLatin1String("55P03");
      PQclear(PQexec(server, "ROLLBACK"));
      if (held)
        throw DatabaseBusyError();
      throw;
    } catch (...) {
      PQclear(PQexec(server, "ROLLBACK"));
      throw;
    }
    return;
  }
  sqlite3 *handle = TConnectionForm::nativeHandle();
  LockWait wait;
  if (handle)
    sqlite3_busy_handler(handle, &waitForLock, &wait);
  QSqlQuery begin(SQLConn());
  const bool begun = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
  if (handle)
    sqlite3_busy_timeout(handle, kBusyTimeoutMs); // the connection's own handler again
  if (wait.noticed && waitNotice())
    waitNotice()(false);
  if (!begun) {
    if (busy(begin.lastError()))
      throw DatabaseBusyError();
    throw databaseError(begin.lastError().text());
  }
}

Transaction::~Transaction() {
  if (m_done)
    return;
  if (PGconn *server = s_server)
    PQclear(PQexec(server, "ROLLBACK"));
  else
    QSqlQuery(SQLConn()).exec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit() {
  if (PGconn *server = s_server) {
    m_done = true; // a failed COMMIT has ended the transaction too
    // The server answers COMMIT of a failed transaction with a rollback, not an error.
    ServerQuery::traced("COMMIT", {}, false);
    PGresult *r = PQexec(server, "COMMIT");
    const bool committed = PQresultStatus(r) == PGRES_COMMAND_OK && qstrcmp(PQcmdStatus(r), "COMMIT") == 0;
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const QString message = ServerQuery::messageFor(state ? QString::fromLatin1(state) : QStringLiteral("40001"),
                                                    QString::fromUtf8(PQerrorMessage(server)).trimmed());
    PQclear(r);
    if (!committed)
      throw databaseError(message.isEmpty() ? QStringLiteral("The transaction was rolled back") : message);
    return;
  }
  QSqlQuery end(SQLConn());
  if (!end.exec(QStringLiteral("COMMIT"))) {
    if (busy(end.lastError()))
      throw DatabaseBusyError();
    throw databaseError(end.lastError().text());
  }
  m_done = true;
}
