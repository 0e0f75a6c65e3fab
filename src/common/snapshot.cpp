#include "common/snapshot.h"

#include "common/atomicreplace.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace Snapshot {

namespace {

// A busy file (another connection committing) is waited on this long.
const int kBusyWaitMs = 30000;
// Reading through a memory map halves the integrity check of a large file (no
// read call per page); only this connection's reads use it.
const char *const kReadMapped = "PRAGMA mmap_size = 4294967296";

class Connection {
public:
  Connection() = default;
  ~Connection() {
    if (m_db)
      sqlite3_close_v2(m_db);
  }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  bool open(const QString &path, int flags, QString *errorText) {
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
      *errorText = QStringLiteral("Cannot open %1: %2").arg(path, message());
      sqlite3_close_v2(m_db);
      m_db = nullptr;
      return false;
    }
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    return true;
  }
  bool exec(const char *sql, QString *errorText) {
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) == SQLITE_OK)
      return true;
    *errorText = QString::fromUtf8(error ? error : "unknown error");
    sqlite3_free(error);
    return false;
  }
  QString message() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }
  sqlite3 *handle() const { return m_db; }

private:
  sqlite3 *m_db = nullptr;
};

// Runs the check on an open connection; the first problems reported go to errorText.
bool integrityOk(Connection &db, QString *errorText) {
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db.handle(), "PRAGMA integrity_check(10)", -1, &statement, nullptr) != SQLITE_OK) {
    *errorText = db.message();
    return false;
  }
  QStringList lines;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
    lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) {
    *errorText = db.message();
    return false;
  }
  if (lines == QStringList{QStringLiteral("ok")})
    return true;
  *errorText = QStringLiteral("Integrity check failed: ") + lines.join(QStringLiteral("; "));
  return false;
}

bool copyThroughBackupApi(Connection &from, Connection &to, QString *errorText) {
  sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (!backup) {
    *errorText = to.message();
    return false;
  }
  // All pages in one step: the source's read lock is held from the first page to
  // the last, so the copy is one committed state.
  const QDeadlineTimer deadline(kBusyWaitMs);
  int rc;
  for (;;) {
    rc = sqlite3_backup_step(backup, -1);
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired()) {
      sqlite3_sleep(20);
      continue;
    }
    break;
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    *errorText = QStringLiteral("Database copy failed: ") + QString::fromUtf8(sqlite3_errstr(rc));
    return false;
  }
  return true;
}

} // namespace

bool Take(const QString &databasePath, const QString &targetPath, QString *errorText, const Options &options) {
  QString error;
  if (!QFileInfo(databasePath).isFile()) {
    *errorText = QStringLiteral("No database file at %1").arg(databasePath);
    return false;
  }
  const QString part = AtomicReplace::BesidePath(targetPath, QStringLiteral("part"));
  bool ok = false;
  {
    Connection from;
    // Read-write without create: a journal left by a crashed writer is rolled back
    // first, as any reader would; this connection only reads. A read-only file is
    // still copied.
    ok = from.open(databasePath, SQLITE_OPEN_READWRITE, &error) ||
         from.open(databasePath, SQLITE_OPEN_READONLY, &error);
    ok = ok && from.exec(kReadMapped, &error);
    Connection to;
    ok = ok && to.open(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &error);
    // The copy is private until it is renamed: no journal, no syncs while writing.
    ok = ok && to.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", &error);
    ok = ok && copyThroughBackupApi(from, to, &error);
    ok = ok && (!options.checkIntegrity || (to.exec(kReadMapped, &error) && integrityOk(to, &error)));
  }
  if (ok && options.durable && !AtomicReplace::SyncFile(part)) {
    error = QStringLiteral("Cannot flush %1 to the disk").arg(part);
    ok = false;
  }
  ok = ok && AtomicReplace::RenameOver(part, targetPath, &error);
  if (!ok) {
    QFile::remove(part);
    *errorText = error;
    return false;
  }
  if (options.durable)
    AtomicReplace::SyncFolder(QFileInfo(targetPath).absolutePath());
  return true;
}

bool CheckIntegrity(const QString &databasePath, QString *errorText) {
  if (!QFileInfo(databasePath).isFile()) {
    *errorText = QStringLiteral("No database file at %1").arg(databasePath);
    return false;
  }
  Connection db;
  return db.open(databasePath, SQLITE_OPEN_READONLY, errorText) && db.exec(kReadMapped, errorText) &&
         integrityOk(db, errorText);
}

} // namespace Snapshot
