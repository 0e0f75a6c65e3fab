/*
 * Runs one SQL statement and hands out its rows, from SQLite or from a PostgreSQL server, behind
 * the same methods. The constructor picks the path once: with a server handle it fills m_server,
 * otherwise it takes a statement from StatementCache, and the reading methods branch on m_server.
 * On the SQLite path the constructor only binds; next() does the work, so a writing statement
 * needs a next() call too. Column values are readable after next() returned true, and the
 * destructor gives back what was taken.
 */
#include "common/fastquery.h"

#include "common/connection.h"
#include "common/records.h"
#include "common/serverquery.h"
#include "common/zverror.h"

#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

namespace TLib {

namespace {

[[noreturn]] void raise(sqlite3_stmt *statement) {
  if (IsBusyCode(sqlite3_errcode(sqlite3_db_handle(statement))))
    throw DatabaseBusyError();
  throw ZvError(ZvErrorClass::Database, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement))));
}

void bindText(sqlite3_stmt *statement, int index, const QString &text, int &rc) {
  // SQLite wants the length in bytes: three UTF-16 units give 6. SQLITE_TRANSIENT makes it copy
  // the text, so the caller's string may go.
  rc = sqlite3_bind_text16(statement, index, text.constData(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

// Binds a value the way the Qt driver does, so both paths store alike.
void bind(sqlite3_stmt *statement, int index, const QVariant &value) {
  int rc = SQLITE_OK;
  const int type = value.metaType().id();
  // A QVariant holding a null QString or QByteArray is not null itself in Qt 6, so the contents
  // are checked too. A null string is stored as NULL, an empty one as empty text.
  const bool null = !value.isValid() || value.isNull() ||
                    (type == QMetaType::QString && static_cast<const QString *>(value.constData())->isNull()) ||
                    (type == QMetaType::QByteArray && static_cast<const QByteArray *>(value.constData())->isNull());
  if (null) {
    rc = sqlite3_bind_null(statement, index);
  } else {
    switch (type) {
    case QMetaType::QByteArray: {
      const QByteArray *bytes = static_cast<const QByteArray *>(value.constData());
      rc = sqlite3_bind_blob(statement, index, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
      break;
    }
    case QMetaType::Int:
    case QMetaType::Bool: rc = sqlite3_bind_int(statement, index, value.toInt()); break;
    case QMetaType::Double: rc = sqlite3_bind_double(statement, index, value.toDouble()); break;
    case QMetaType::UInt:
    // An unsigned int may exceed the int range, 4000000000 for one, so it takes the 64-bit call.
    case QMetaType::LongLong: rc = sqlite3_bind_int64(statement, index, value.toLongLong()); break;
    case QMetaType::QDateTime: bindText(statement, index, value.toDateTime().toString(Qt::ISODateWithMs), rc); break;
    case QMetaType::QTime: bindText(statement, index, value.toTime().toString(u"hh:mm:ss.zzz"), rc); break;
    case QMetaType::QString: bindText(statement, index, *static_cast<const QString *>(value.constData()), rc); break;
    default: bindText(statement, index, value.toString(), rc); break;
    }
  }
  if (rc != SQLITE_OK)
    raise(statement);
}

} // namespace

FastQuery::FastQuery(const QString &sql, const QVariantList &params) {
  if (pg_conn *server = TConnectionForm::serverHandle()) {
    m_server = ServerQuery::run(server, sql, params);
    return;
  }
  if (!TConnectionForm::nativeHandle()) {
    // Not open: the Qt path reports it as it always has.
    PrepareAndRun(sql, params);
    throw ZvError(ZvErrorClass::Database, QStringLiteral("Driver not loaded"));
  }
  m_taken = StatementCache::take(sql);
  m_statement = m_taken.statement;
  // The destructor does not run when a constructor throws, so the statement is given back here.
  try {
    // SQLite would take an unbound parameter as NULL without complaint, so the count is checked
    // first.
    if (sqlite3_bind_parameter_count(m_statement) != params.size())
      throw ZvError(ZvErrorClass::Database, QStringLiteral("Parameter count mismatch"));
    for (int i = 0; i < params.size(); ++i)
      bind(m_statement, i + 1, params[i]);
  } catch (...) {
    StatementCache::giveBack(m_taken);
    throw;
  }
}

FastQuery::~FastQuery() {
  ServerQuery::release(m_server);
  StatementCache::giveBack(m_taken);
}

qint64 FastQuery::changes() const {
  if (m_server)
    return ServerQuery::changes(m_server);
  // SQLite counts per connection, so ask before another statement on it changes rows.
  return sqlite3_changes64(sqlite3_db_handle(m_statement));
}

bool FastQuery::next() {
  if (m_server)
    return ServerQuery::next(m_server);
  const int rc = sqlite3_step(m_statement);
  if (rc == SQLITE_ROW)
    return true;
  // A further next() after false would run the statement again from the start with the same
  // values; an INSERT would then insert twice.
  if (rc == SQLITE_DONE) {
    // Done: the read lock goes at once, not when the query object goes.
    sqlite3_reset(m_statement);
    return false;
  }
  // Copied before the reset, as later SQLite calls may overwrite the text.
  const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement)));
  sqlite3_reset(m_statement);
  if (IsBusyCode(rc))
    throw DatabaseBusyError();
  throw ZvError(ZvErrorClass::Database, message);
}

int FastQuery::columnCount() const {
  return m_server ? ServerQuery::columnCount(m_server) : sqlite3_column_count(m_statement);
}

QString FastQuery::columnName(int column) const {
  if (m_server)
    return ServerQuery::columnName(m_server, column);
  return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

FastQuery::Type FastQuery::type(int column) const {
  // The cast needs ServerQuery's types to be numbered in the same order as Type.
  if (m_server)
    return Type(int(ServerQuery::type(m_server, column)));
  // Ask before text() or utf8(): reading a number as text may convert the value, after which
  // SQLite leaves its type undefined.
  switch (sqlite3_column_type(m_statement, column)) {
  case SQLITE_INTEGER: return Type::Integer;
  case SQLITE_FLOAT: return Type::Real;
  case SQLITE_TEXT: return Type::Text;
  case SQLITE_BLOB: return Type::Blob;
  default: return Type::Null;
  }
}

bool FastQuery::isNull(int column) const {
  if (m_server)
    return ServerQuery::isNull(m_server, column);
  return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 FastQuery::intValue(int column) const {
  return m_server ? ServerQuery::intValue(m_server, column) : sqlite3_column_int64(m_statement, column);
}

double FastQuery::realValue(int column) const {
  return m_server ? ServerQuery::realValue(m_server, column) : sqlite3_column_double(m_statement, column);
}

QString FastQuery::text(int column) const {
  if (m_server) {
    const QByteArrayView v = ServerQuery::utf8(m_server, column);
    return v.data() ? QString::fromUtf8(v.data(), v.size()) : QString();
  }
  const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
  // The bytes are counted after sqlite3_column_text(), because that call may convert the value to
  // UTF-8 and change its length.
  return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
}

QByteArrayView FastQuery::utf8(int column) const {
  if (m_server)
    return ServerQuery::utf8(m_server, column);
  const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
  return QByteArrayView(text, text ? sqlite3_column_bytes(m_statement, column) : 0);
}

QVariant FastQuery::value(int column) const {
  if (m_server)
    return ServerQuery::value(m_server, column);
  switch (sqlite3_column_type(m_statement, column)) {
  case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
  case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_statement, column));
  case SQLITE_BLOB: {
    const char *blob = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return QVariant(QByteArray(blob, sqlite3_column_bytes(m_statement, column)));
  }
  case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
  default: return QVariant(text(column));
  }
}

QVariant FastScalar(const QString &sql, const QVariantList &params) {
  FastQuery query(sql, params);
  // No row gives an invalid QVariant, while a NULL in the row gives a valid one holding a null
  // QString.
  return query.next() ? query.value(0) : QVariant();
}

} // namespace TLib
