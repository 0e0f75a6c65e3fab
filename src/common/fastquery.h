// The native reader: a statement run straight on SQLConn's own SQLite handle,
// its values bound in order, each value read where SQLite keeps it (no
// QVariant per value unless asked for). On a server connection the same
// calls run through libpq on SQLConn's own connection (common/serverquery.h). Large reads (lists, searches,
// reports) and the statements run often go through it; the statement is
// prepared once per connection and reused (StatementCache in connection.h).
#pragma once

#include "common/connection.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace ServerQuery {
class Result;
}

namespace TLib {

class FastQuery {
public:
  // Prepares (or takes the kept statement) and binds the values as the Qt
  // driver binds them. Throws ZvError with the database's message, as
  // TLib::PrepareAndRun does.
  explicit FastQuery(const QString &sql, const QVariantList &params = {});
  ~FastQuery();
  FastQuery(const FastQuery &) = delete;
  FastQuery &operator=(const FastQuery &) = delete;

  // Steps to the next row; false after the last. Throws ZvError when a step fails.
  bool next();

  int columnCount() const;
  QString columnName(int column) const;
  enum class Type { Integer, Real, Text, Blob, Null };
  Type type(int column) const;
  bool isNull(int column) const;
  qint64 intValue(int column) const;
  double realValue(int column) const;
  QString text(int column) const;
  // The value's UTF-8 bytes where SQLite keeps them, valid until the next step.
  QByteArrayView utf8(int column) const;
  // The value as QSqlQuery::value gives it (qlonglong, double, QString,
  // QByteArray; NULL as a null QString).
  QVariant value(int column) const;

  // Rows the statement changed (INSERT, UPDATE, DELETE), once it has run.
  qint64 changes() const;

  // The statement itself, bound and not stepped yet, for readers that step it
  // themselves (the grid); it is given back when the query ends. nullptr on a
  // server connection: read the rows through next() and the values.
  sqlite3_stmt *statement() const { return m_statement; }

private:
  ServerQuery::Result *m_server = nullptr;
  StatementCache::Taken m_taken;
  sqlite3_stmt *m_statement = nullptr;
};

// The first column of the first row through the kept statement, or an invalid
// QVariant when there is no row (the core of ScalarQuery and NewMaxKey).
QVariant FastScalar(const QString &sql, const QVariantList &params = {});

} // namespace TLib
