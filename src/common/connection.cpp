#include "common/connection.h"

#include "common/zverror.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

const char *const TConnectionForm::kConnectionName = "SQLConn";

namespace {
const int kBusyTimeoutMs = 5000;

ZvError databaseError(const QString &text) { return ZvError(ZvErrorClass::Database, text); }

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
    runPragma(db, QStringLiteral("PRAGMA synchronous = FULL"));
    // Reading the schema proves the file is a database and not some other file.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
      throw databaseError(probe.lastError().text());
  } catch (...) {
    db.close();
    throw;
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
    db.close();
  }
  QSqlDatabase::removeDatabase(kConnectionName);
}

QString TConnectionForm::defaultDatabasePath(const QString &programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("DB/Pelarin.db"));
}

QSqlDatabase SQLConn() { return QSqlDatabase::database(TConnectionForm::kConnectionName, false); }

Transaction::Transaction() {
  QSqlQuery begin(SQLConn());
  if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
    throw databaseError(begin.lastError().text());
}

Transaction::~Transaction() {
  if (!m_done)
    QSqlQuery(SQLConn()).exec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit() {
  QSqlQuery end(SQLConn());
  if (!end.exec(QStringLiteral("COMMIT")))
    throw databaseError(end.lastError().text());
  m_done = true;
}
