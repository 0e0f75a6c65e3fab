/*
 * Runs the shipped schema text in an in-memory SQLite database and compares what it produces with
 * the objects of a database file. Both sides are listed by the same query and normalised the same
 * way, so a difference in layout alone does not count. Failures come back through errorText with
 * an empty result, so callers must look at errorText before taking an empty result as a match.
 */
#include "common/programschema.h"

#include "common/zverror.h"
#include "updater/core/dbupgrade.h"

#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

namespace ProgramSchema {

namespace {

// The underscore is escaped because LIKE takes it as a wildcard. Indexes SQLite makes by itself
// have no sql and are left out.
const char *const kObjects =
    "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'index', 'trigger', 'view') "
    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND sql IS NOT NULL ORDER BY type, name";

bool exec(sqlite3 *db, const QString &sql, QString *errorText) {
  char *error = nullptr;
  if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
    return true;
  *errorText = QString::fromUtf8(error ? error : "unknown error");
  // SQLite allocates the message, so it must be released with sqlite3_free, which accepts null.
  sqlite3_free(error);
  return false;
}

// type, name, normalised sql of every object, in the order of kObjects.
bool objectsOf(sqlite3 *db, QList<std::tuple<QString, QString, QString>> *objects, QString *errorText) {
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, kObjects, -1, &statement, nullptr) != SQLITE_OK) {
    *errorText = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
  }
  int rc;
  auto text = [&](int column) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
  };
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
    objects->append({text(0), text(1), Normalised(text(2))});
  sqlite3_finalize(statement);
  // Any end other than SQLITE_DONE means the list is incomplete.
  if (rc != SQLITE_DONE) {
    *errorText = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
  }
  return true;
}

} // namespace

// "CREATE TABLE T ( A  INT , B INT )" becomes "create table t(a int,b int)". Blanks around an
// equals sign go as well.
QString Normalised(const QString &sql) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  static const QRegularExpression aroundMarks(QStringLiteral("\\s*([(),;=])\\s*"));
  QString text = sql.toLower();
  text.replace(blanks, QStringLiteral(" "));
  text.replace(aroundMarks, QStringLiteral("\\1"));
  return text.trimmed();
}

QMap<QString, Object> Reference(double dbVersion, QString *errorText) {
  QMap<QString, Object> reference;
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    *errorText = QStringLiteral("out of memory");
    // A failed open can still leave a handle that needs closing.
    sqlite3_close(db);
    return reference;
  }
  bool ok = exec(db, QString::fromUtf8(SchemaSql()), errorText);
  for (const Upgrade &upgrade : Upgrades()) {
    // Stops at the first newer script, which relies on Upgrades() being in ascending order: for
    // version 3, a script numbered 4 ends the loop.
    if (!ok || upgrade.dbVer > dbVersion)
      break;
    for (const QString &batch : DbUpgrade::SplitBatches(QString::fromUtf8(upgrade.sqlText))) {
      if (!ok)
        break;
      try {
        DbUpgrade::RunBatch(db, batch);
      } catch (const ZvError &e) {
        *errorText = e.message();
        ok = false;
      }
    }
  }
  QList<std::tuple<QString, QString, QString>> objects;
  if (ok && objectsOf(db, &objects, errorText))
    for (const auto &[type, name, sql] : objects)
      reference.insert(name.toLower(), Object{type, sql});
  sqlite3_close(db);
  return reference;
}

QString FirstForeignObject(const QString &databasePath, double dbVersion, QString *errorText) {
  const QMap<QString, Object> reference = Reference(dbVersion, errorText);
  // Without a reference every object would look foreign, so this ends with the build error
  // instead.
  if (reference.isEmpty())
    return {};
  sqlite3 *db = nullptr;
  QList<std::tuple<QString, QString, QString>> objects;
  const bool read =
      sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      objectsOf(db, &objects, errorText);
  // A failed open sets no text itself; it must be read before the handle is closed.
  if (!read && errorText->isEmpty())
    *errorText = QString::fromUtf8(sqlite3_errmsg(db));
  sqlite3_close(db);
  if (!read)
    return {};
  for (const auto &[type, name, sql] : objects) {
    const auto known = reference.constFind(name.toLower());
    // A known name with another type or other text counts as foreign too.
    if (known == reference.constEnd() || known->type != type || known->sql != sql)
      return type + QLatin1Char(' ') + name;
  }
  return {};
}

} // namespace ProgramSchema
