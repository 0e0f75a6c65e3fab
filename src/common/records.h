// Record access helpers: every call runs on SQLConn. Table and column names are
// program constants; values that come from the user are always bound ("?"
// placeholders, values in order), never pasted into the statement text.
#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>

namespace TLib {

// A row of a choice list (combo boxes of lookups): key and shown name.
struct ListItem {
  qint64 id = 0;
  QString name;
};

// Runs one statement through the kept prepared statement (saves run the same
// statements again and again). Returns the rows an INSERT, UPDATE or DELETE
// changed. Throws ZvError("EDatabaseError") carrying the database's message.
qint64 ExecSql(const QString &text, const QVariantList &params = {});

// Runs an UPDATE of one record by its key; a record that is gone is an error
// (ZvError "رکورد مورد نظر دیگر وجود ندارد."), not a silent success.
void UpdateOne(const QString &text, const QVariantList &params);

// Runs a query and hands over the open result set positioned on its first row
// (isValid() is false when there is no row).
std::unique_ptr<QSqlQuery> RunQuery(const QString &sqlquery, const QVariantList &params = {});

// Reads the first column of the first row, or an invalid QVariant when there is no row.
QVariant ScalarQuery(const QString &sqlquery, const QVariantList &params = {});

// DELETE FROM table WHERE field1 = value1 [AND field2 = value2]; the second
// condition only when both its name and its value are given. Values are bound.
void DeleteRecord(const QString &tableName, const QString &field1Id, const QVariant &field1Value,
                  const QString &field2Id = QString(), const QVariant &field2Value = QVariant());

// The next key: MAX(keyField) + 1 over the rows matching the program-made
// whereClause (all rows when empty); 1 when no row matches.
qint64 NewMaxKey(const QString &keyField, const QString &tableName, const QString &whereClause = QString());

// True when at least one row of the table holds the value in that column.
bool CheckExistValue(const QString &vField, const QString &vTable, const QVariant &vValue);

// Prepares and runs a query on SQLConn; throws ZvError on failure. The shared
// core of the helpers above, for callers that need the query object itself.
QSqlQuery PrepareAndRun(const QString &text, const QVariantList &params = {});

} // namespace TLib
