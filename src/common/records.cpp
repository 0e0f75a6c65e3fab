/*
 * Runs SQL on the program's connection by two routes. PrepareAndRun makes a new QSqlQuery,
 * converting the text for PostgreSQL, and serves callers that read a result set; ExecSql and
 * ScalarQuery use the fast query layer. The other helpers build their text and go through one of
 * these. Nothing here opens a transaction, so several calls that belong together need one from the
 * caller.
 */
#include "common/records.h"

#include "common/connection.h"
#include "common/fastquery.h"
#include "common/serverquery.h"
#include "common/serversql.h"
#include "common/zverror.h"

#include <QSqlError>

#include <sqlite3.h>

namespace TLib {

namespace {
[[noreturn]] void raise(const QSqlQuery &query) {
  const QSqlError error = query.lastError();
  bool coded = false;
  // Codes that are not plain numbers, such as "40P01", leave coded false and go on as ordinary
  // errors.
  if (const int code = error.nativeErrorCode().toInt(&coded); coded && IsBusyCode(code))
    throw DatabaseBusyError();
  const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
  throw ZvError(ZvErrorClass::Database, text);
}

// Empty text counts as not given, while the number 0 counts as given.
bool isGiven(const QVariant &value) {
  return value.isValid() && !value.isNull() && !value.toString().isEmpty();
}
} // namespace

QSqlQuery PrepareAndRun(const QString &text, const QVariantList &params) {
  QSqlQuery query(SQLConn());
  // Must be set before the query runs; callers can then only step forward through the rows.
  query.setForwardOnly(true);
  const bool server = TConnectionForm::engine() == DbEngine::PostgreSQL;
  if (!query.prepare(server ? ServerSql::statement(text, false).text : text))
    raise(query);
  for (const QVariant &value : params) {
    // Flags are SMALLINT 0/1 on a server, as the file stores them.
    if (server && value.metaType().id() == QMetaType::Bool && !value.isNull())
      query.addBindValue(value.toBool() ? 1 : 0);
    else
      query.addBindValue(value);
  }
  if (server && ServerQuery::tracing())
    ServerQuery::traced(ServerSql::statement(text).text.toUtf8(), params, true);
  if (!query.exec())
    raise(query);
  return query;
}

qint64 ExecSql(const QString &text, const QVariantList &params) {
  FastQuery query(text, params);
  // Steps through any rows the statement returns before the count is read.
  while (query.next()) {
  }
  return query.changes();
}

void UpdateOne(const QString &text, const QVariantList &params) {
  // The check follows the update, so several changed rows throw as well, with the change already
  // made.
  if (ExecSql(text, params) != 1)
    throw ZvError(ZvErrorClass::Database, QStringLiteral("رکورد مورد نظر دیگر وجود ندارد."));
}

std::unique_ptr<QSqlQuery> RunQuery(const QString &sqlquery, const QVariantList &params) {
  auto query = std::make_unique<QSqlQuery>(PrepareAndRun(sqlquery, params));
  // The first row is already taken here, so a caller looping with next() alone would skip it.
  query->next();
  return query;
}

QVariant ScalarQuery(const QString &sqlquery, const QVariantList &params) {
  // Lookups run often: the statement is prepared once and kept.
  return FastScalar(sqlquery, params);
}

void DeleteRecord(const QString &tableName, const QString &field1Id, const QVariant &field1Value,
                  const QString &field2Id, const QVariant &field2Value) {
  QString text = QStringLiteral("DELETE FROM %1 WHERE     (%2 = ?)").arg(tableName, field1Id);
  QVariantList params{field1Value};
  // With an empty second value the condition is left out, and the delete covers all rows matching
  // the first field.
  if (!field2Id.isEmpty() && isGiven(field2Value)) {
    text += QStringLiteral("\n AND (%1 = ?)").arg(field2Id);
    params << field2Value;
  }
  ExecSql(text, params);
}

qint64 NewMaxKey(const QString &keyField, const QString &tableName, const QString &whereClause) {
  QString text = QStringLiteral("SELECT MAX(%1) AS MaxKeyField From %2").arg(keyField, tableName);
  if (!whereClause.isEmpty())
    text += QStringLiteral("\nWHERE ") + whereClause;
  const QVariant max = ScalarQuery(text);
  // MAX over no rows gives NULL, hence 1; with keys 3 and 7 the result is 8.
  if (!max.isValid() || max.isNull())
    return 1;
  return max.toLongLong() + 1;
}

bool CheckExistValue(const QString &vField, const QString &vTable, const QVariant &vValue) {
  const QString text =
      QStringLiteral("SELECT COUNT(*) AS Exist FROM %1 WHERE %2 = ?").arg(vTable, vField);
  // A NULL value matches nothing under "=", so it gives false even when the column holds NULLs.
  return ScalarQuery(text, {vValue}).toLongLong() != 0;
}

} // namespace TLib
