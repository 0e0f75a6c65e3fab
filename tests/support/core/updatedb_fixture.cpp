/*
 * Builds an SQLite update database by running the schema file one statement at a time, then lets
 * rows be added or changed. The constructor registers a named connection, exec() looks it up by
 * that name for every statement, and the destructor closes and unregisters it.
 */
#include "updatedb_fixture.h"

#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <stdexcept>

// Qt keeps connections in a registry by name, so the random part lets several fixtures exist side
// by side.
UpdateDbFixture::UpdateDbFixture(const QString &programFolder)
    : m_path(QDir(programFolder).filePath(QStringLiteral("Update/DB.sqlite"))),
      m_connection(QStringLiteral("fixture-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
  QDir(programFolder).mkpath(QStringLiteral("Update"));
  QFile::remove(m_path);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
  db.setDatabaseName(m_path);
  if (!db.open())
    throw std::runtime_error("cannot create the update database");
  QFile schema(sourcePath(QStringLiteral("db/update_schema.sql")));
  if (!schema.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read db/update_schema.sql");
  // The schema file holds plain statements ended by semicolons, comments on
  // lines of their own and no literals.
  QString sql;
  // Comment lines are dropped before the split, since a semicolon inside one would cut a statement
  // in two.
  for (const QString &line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n')))
    if (!line.trimmed().startsWith(QLatin1String("--")))
      sql += line + QLatin1Char('\n');
  // The text after the last semicolon is a blank piece, which is skipped.
  for (const QString &statement : sql.split(QLatin1Char(';')))
    if (!statement.trimmed().isEmpty())
      exec(statement);
}

UpdateDbFixture::~UpdateDbFixture() {
  // The handle is a temporary that is gone before removeDatabase, which expects no handle still in
  // use.
  QSqlDatabase::database(m_connection, false).close();
  QSqlDatabase::removeDatabase(m_connection);
}

void UpdateDbFixture::exec(const QString &sql, const QVariantList &values) {
  QSqlQuery query(QSqlDatabase::database(m_connection, false));
  query.prepare(sql);
  for (const QVariant &value : values)
    query.addBindValue(value);
  if (!query.exec())
    throw std::runtime_error(query.lastError().text().toStdString());
}

void UpdateDbFixture::addScript(qint64 id, double dbVer, const QString &appVer, const QString &sqlText) {
  exec(QStringLiteral("INSERT INTO \"Update\" (id, DBVer, AppVer, Date, SqlText) VALUES (?, ?, ?, '1403/01/01', ?)"),
       {id, dbVer, appVer, sqlText});
}

// An id without a row changes nothing and raises no error.
void UpdateDbFixture::setScript(qint64 id, const QString &sqlText) {
  exec(QStringLiteral("UPDATE \"Update\" SET SqlText = ? WHERE id = ?"), {sqlText, id});
}
