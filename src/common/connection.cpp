#include "common/connection.h"

#include "common/persianorder.h"
#include "common/zverror.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

const char *const TConnectionForm::kConnectionName = "SQLConn";

namespace {
const int kBusyTimeoutMs = 5000;

ZvError databaseError(const QString &text) { return ZvError(ZvErrorClass::Database, text); }

// The open connection's native handle, kept from open() to close().
sqlite3 *s_handle = nullptr;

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
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
}

void TConnectionForm::open(const QString &databasePath) {
  create();
  QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
  StatementCache::clear();
  s_handle = nullptr;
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

void TConnectionForm::close() {
  if (QSqlDatabase::contains(kConnectionName)) {
    QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
    if (db.isOpen()) {
      // Keeps the planner's statistics current, so the lists keep their index plans
      // as the tables grow; cheap when nothing changed.
      QSqlQuery(db).exec(QStringLiteral("PRAGMA optimize"));
    }
    // The driver cannot close a handle with statements still prepared on it.
    StatementCache::clear();
    s_handle = nullptr;
    db.close();
  }
}

void TConnectionForm::reconnect(int pauseMs) {
  const QString path = databasePath();
  close();
  QThread::msleep(static_cast<unsigned long>(pauseMs));
  open(path);
}

bool TConnectionForm::isOpen() {
  return QSqlDatabase::contains(kConnectionName) && QSqlDatabase::database(kConnectionName, false).isOpen();
}

QString TConnectionForm::databasePath() {
  if (!QSqlDatabase::contains(kConnectionName))
    return {};
  return QSqlDatabase::database(kConnectionName, false).databaseName();
}

void TConnectionForm::destroy() {
  if (!QSqlDatabase::contains(kConnectionName))
    return;
  {
    QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
    StatementCache::clear();
    s_handle = nullptr;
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

Transaction::Transaction() {
  sqlite3 *handle = TConnectionForm::nativeHandle();
  if (handle)
    sqlite3_busy_timeout(handle, s_writeLockWaitMs);
  QSqlQuery begin(SQLConn());
  const bool begun = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
  if (handle)
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  if (!begun) {
    if (busy(begin.lastError()))
      throw DatabaseBusyError();
    throw databaseError(begin.lastError().text());
  }
}

Transaction::~Transaction() {
  if (!m_done)
    QSqlQuery(SQLConn()).exec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit() {
  QSqlQuery end(SQLConn());
  if (!end.exec(QStringLiteral("COMMIT"))) {
    if (busy(end.lastError()))
      throw DatabaseBusyError();
    throw databaseError(end.lastError().text());
  }
  m_done = true;
}
