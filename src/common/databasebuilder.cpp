/*
 * Creates an SQLite file under a temporary name, checks it, and only then moves it onto the
 * target. build() runs the scripts through a NativeDb on the .partial file, closes that
 * connection, passes the file to integrityProblems() and renames it if the list is empty. The
 * order matters: the checks open their own connection, and the rename should move a file that no
 * connection still holds. An error thrown in an earlier step ends build() before the target is
 * touched.
 */
#include "common/databasebuilder.h"
#include "common/atomicreplace.h"

#include "common/zverror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

class NativeDb {
public:
  explicit NativeDb(const QString &path, bool create) {
    // Without create, a missing file makes the open fail instead of leaving a new empty database.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK)
      fail(QStringLiteral("open ") + path);
    // SQLite keeps this setting per connection and ignores it inside a transaction, so it is set
    // right after opening.
    exec("PRAGMA foreign_keys = ON");
  }
  ~NativeDb() { sqlite3_close(m_db); }

  void exec(const QByteArray &sql, const QString &context = QString()) {
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
      const QString text = QString::fromUtf8(message ? message : "unknown error");
      sqlite3_free(message);
      throw ZvError(ZvErrorClass::Database, context.isEmpty() ? text : context + QStringLiteral(": ") + text);
    }
  }

  void execBound(const char *sql, const QStringList &values) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
      fail(QString::fromUtf8(sql));
    QList<QByteArray> keep;
    for (int i = 0; i < values.size(); ++i) {
      keep << values[i].toUtf8();
      sqlite3_bind_text(stmt, i + 1, keep.last().constData(), keep.last().size(), SQLITE_TRANSIENT);
    }
    // The statement must finish in one step; a result row counts as a failure too. Finalizing
    // comes first so that the throw leaves no statement behind.
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
      fail(QString::fromUtf8(sql));
  }

  QStringList rows(const char *sql) {
    QStringList out;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
      fail(QString::fromUtf8(sql));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      QStringList cells;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
      // A foreign_key_check row becomes table, rowid, parent table and key index, such as
      // Orders|12|Users|0.
      out << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    return out;
  }

private:
  [[noreturn]] void fail(const QString &what) {
    throw ZvError(ZvErrorClass::Database, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
  }
  sqlite3 *m_db = nullptr;
};

QByteArray readScript(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ZvError(ZvErrorClass::InputOutput, QStringLiteral("Cannot read %1").arg(path));
  return file.readAll();
}

} // namespace

namespace DatabaseBuilder {

void build(const QString &outPath, const QStringList &scriptFiles, const QString &adminUser,
           const QString &adminPassword) {
  QDir().mkpath(QFileInfo(outPath).absolutePath());
  const QString partial = outPath + QStringLiteral(".partial");
  QFile::remove(partial);
  {
    NativeDb db(partial, true);
    db.exec("PRAGMA journal_mode = DELETE");
    // The line break before COMMIT keeps a closing -- comment in a script from swallowing it.
    // Scripts must not open a transaction themselves, since SQLite does not nest BEGIN.
    for (const QString &script : scriptFiles)
      db.exec("BEGIN;\n" + readScript(script) + "\nCOMMIT;", QFileInfo(script).fileName());
    if (!adminUser.isEmpty()) {
      // The initial password is the documented one; each installation makes its
      // own digest of it at its first start (SignIn::DigestClearPasswords), and
      // the administrator replaces it at his first sign-in.
      db.execBound("INSERT INTO Users (UserId, UserName, Password, GroupUserId, Name, Family) "
                   "VALUES (1, ?, ?, 1, ?, ?)",
                   {adminUser, adminPassword, QStringLiteral("مدير"), QStringLiteral("سيستم")});
      db.exec("INSERT INTO PasswordRenewal (UserId) VALUES (1)");
    }
    // VACUUM cannot run inside a transaction, so it follows the last COMMIT.
    db.exec("VACUUM");
  }
  const QStringList problems = integrityProblems(partial);
  if (!problems.isEmpty()) {
    QFile::remove(partial);
    throw ZvError(ZvErrorClass::Database, QStringLiteral("Integrity check failed: ") + problems.join(QLatin1String("; ")));
  }
  if (!AtomicReplace::RenameOver(partial, outPath, nullptr))
    throw ZvError(ZvErrorClass::InputOutput, QStringLiteral("Cannot move the new database to %1").arg(outPath));
}

void runScript(const QString &databasePath, const QString &sqlText) {
  NativeDb db(databasePath, false);
  // No transaction is added here: unless the script opens one, the statements before a failing one
  // stay in effect.
  db.exec(sqlText.toUtf8());
}

QStringList integrityProblems(const QString &databasePath) {
  NativeDb db(databasePath, false);
  QStringList problems = db.rows("PRAGMA integrity_check");
  // A sound file gives the single row ok, and foreign_key_check gives no rows, so whatever is left
  // is a problem.
  problems.removeAll(QStringLiteral("ok"));
  problems << db.rows("PRAGMA foreign_key_check");
  return problems;
}

} // namespace DatabaseBuilder
