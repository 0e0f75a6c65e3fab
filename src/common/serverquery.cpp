/*
 * Runs SQL written for the embedded engine on a PostgreSQL connection through libpq and reads the
 * rows back. run() has ServerSql turn the text into the server's dialect, prepares it on first
 * use, sends the values and returns a Result, which the caller steps with next(), reads by column
 * and gives to release(). Prepared statements are kept in one process-wide set tied to one
 * connection, so forget() belongs with closing that connection. Server errors pass through fail(),
 * which stores the SQLSTATE for lastState() and throws.
 */
#include "common/serverquery.h"

#include "common/serversql.h"
#include "common/zverror.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

namespace ServerQuery {

namespace {

// Type oids of the server's built-in types.
enum Oid : unsigned {
  BoolOid = 16,
  ByteaOid = 17,
  Int8Oid = 20,
  Int2Oid = 21,
  Int4Oid = 23,
  OidOid = 26,
  Float4Oid = 700,
  Float8Oid = 701,
  NumericOid = 1700,
};

struct Prepared {
  QByteArray name;
  QByteArray text; // as the server got it
  int valueCount = 0;
  // Lower-case word to its spelling in the caller's SQL, for columnName().
  QHash<QString, QString> names;
};

struct Kept {
  PGconn *connection = nullptr;
  QHash<QString, Prepared> statements;
  // Runs on through clears and forget(), so a new statement cannot clash with a name the session
  // still holds.
  int nextName = 1;
};
Kept &kept() {
  static Kept k;
  return k;
}
constexpr int kMaxKept = 256;

thread_local QString t_lastState;
Trace s_trace;

// Without a result, or with one that carries no SQLSTATE, the connection is taken as lost: state
// 08006 makes messageFor() give the lost-connection text.
[[noreturn]] void fail(PGconn *connection, const PGresult *result) {
  const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  t_lastState = state ? QString::fromLatin1(state) : QStringLiteral("08006");
  const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const QString text = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(connection)).trimmed();
  throw ZvError(ZvErrorClass::Database, messageFor(t_lastState, text));
}

// The reference points into the kept set and may die with the next change to it, which is why
// run() takes a copy.
const Prepared &prepare(PGconn *connection, const QString &sql) {
  Kept &k = kept();
  // Prepared names exist in one server session; on another connection the old ones would be
  // unknown.
  if (k.connection != connection) {
    k.statements.clear();
    k.connection = connection;
  }
  const auto it = k.statements.constFind(sql);
  if (it != k.statements.constEnd())
    return it.value();
  if (k.statements.size() >= kMaxKept) {
    // The server drops its statements first: if this throws, the set here still matches what the
    // session holds.
    exec(connection, "DEALLOCATE ALL");
    k.statements.clear();
  }
  const ServerSql::Statement s = ServerSql::statement(sql);
  Prepared p;
  p.name = "pelarin_" + QByteArray::number(k.nextName++);
  p.valueCount = s.valueCount;
  p.names = s.names;
  p.text = s.text.toUtf8();
  // No parameter types are given, so the server infers each one from the place where its $n
  // stands.
  PGresult *r = PQprepare(connection, p.name.constData(), p.text.constData(), 0, nullptr);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    try {
      fail(connection, r);
    } catch (...) {
      PQclear(r);
      throw;
    }
  }
  PQclear(r);
  // Stored only after the server accepted it; a refused statement is prepared afresh on the next
  // call.
  return k.statements.insert(sql, p).value();
}

// A value as the server reads it in text (bytes in binary); null stays null.
struct Values {
  // The pointers below aim into these arrays, so a Values must outlive the libpq call that uses
  // it.
  QList<QByteArray> bytes;
  QList<const char *> pointers;
  QList<int> lengths;
  QList<int> formats;

  explicit Values(const QVariantList &params) {
    bytes.reserve(params.size());
    for (const QVariant &value : params) {
      const int type = value.metaType().id();
      // In Qt 6 a QVariant holding a null QString is not null itself, so the string is looked at
      // directly. An empty but non-null text goes as an empty text, not as NULL.
      const bool null = !value.isValid() || value.isNull() ||
                        (type == QMetaType::QString && static_cast<const QString *>(value.constData())->isNull());
      int format = 0;
      QByteArray b;
      if (!null) {
        switch (type) {
        case QMetaType::Bool: b = value.toBool() ? "1" : "0"; break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: b = QByteArray::number(value.toLongLong()); break;
        // 17 significant digits bring a double back unchanged: 0.1 goes as 0.10000000000000001.
        case QMetaType::Double: b = QByteArray::number(value.toDouble(), 'g', 17); break;
        case QMetaType::QByteArray:
          b = value.toByteArray();
          format = 1;
          break;
        case QMetaType::QDateTime: b = value.toDateTime().toString(Qt::ISODateWithMs).toUtf8(); break;
        case QMetaType::QTime: b = value.toTime().toString(u"hh:mm:ss.zzz").toUtf8(); break;
        default: b = value.toString().toUtf8(); break;
        }
      }
      bytes << b;
      formats << format;
      // libpq needs the length for binary values, which may hold zero bytes, and ignores it for
      // text.
      lengths << int(b.size());
      pointers << (null ? nullptr : bytes.last().constData());
    }
  }
};

} // namespace

class Result {
public:
  PGresult *rows = nullptr;
  QHash<QString, QString> names;
  std::vector<unsigned> types; // each column's type, read once
  // Before the first row: next() must return true before a value is read.
  int row = -1;
  int count = 0;
};

Result *run(PGconn *connection, const QString &sql, const QVariantList &params) {
  t_lastState.clear();
  if (!connection || PQstatus(connection) != CONNECTION_OK) {
    // State 08003 begins with 08, so the user gets the lost-connection text.
    t_lastState = QStringLiteral("08003");
    throw ZvError(ZvErrorClass::Database, messageFor(t_lastState, QStringLiteral("Driver not loaded")));
  }
  const Prepared p = prepare(connection, sql);
  if (p.valueCount != params.size())
    throw ZvError(ZvErrorClass::Database, QStringLiteral("Parameter count mismatch"));
  if (s_trace)
    s_trace(p.text, params, true);
  const Values values(params);
  PGresult *r = PQexecPrepared(connection, p.name.constData(), int(params.size()), values.pointers.constData(),
                               values.lengths.constData(), values.formats.constData(), 0);
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    // A statement kept from before a change of the schema is prepared again once.
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    // Inside a transaction the failure has already aborted it, and preparing again would fail too,
    // so the error is passed on there.
    if (state && qstrcmp(state, "0A000") == 0 && PQtransactionStatus(connection) == PQTRANS_IDLE) {
      PQclear(r);
      kept().statements.remove(sql);
      return run(connection, sql, params);
    }
    // fail() reads the message out of r, so r may be cleared only after it has thrown.
    try {
      fail(connection, r);
    } catch (...) {
      PQclear(r);
      throw;
    }
  }
  // The caller owns the Result from here and must give it to release(), which also frees the rows.
  auto *result = new Result;
  result->rows = r;
  result->names = p.names;
  result->count = PQntuples(r);
  result->types.resize(std::size_t(PQnfields(r)));
  for (int c = 0; c < PQnfields(r); ++c)
    result->types[std::size_t(c)] = PQftype(r, c);
  return result;
}

void release(Result *result) {
  if (!result)
    return;
  PQclear(result->rows);
  delete result;
}

bool next(Result *result) {
  // With 3 rows, row goes 0, 1, 2 and then rests at 3; further calls keep returning false.
  if (result->row + 1 >= result->count) {
    result->row = result->count;
    return false;
  }
  ++result->row;
  return true;
}

int columnCount(const Result *result) { return PQnfields(result->rows); }

QString columnName(const Result *result, int column) {
  const QString name = QString::fromUtf8(PQfname(result->rows, column));
  // The server folds unquoted names to lower case: a column asked for as InvoiceNo comes back as
  // invoiceno and is looked up here. A name not in the map is returned as the server gave it.
  return result->names.value(name, name);
}

Type type(const Result *result, int column) {
  if (PQgetisnull(result->rows, result->row, column))
    return Type::Null;
  switch (result->types[std::size_t(column)]) {
  case BoolOid:
  case Int2Oid:
  case Int4Oid:
  case Int8Oid:
  case OidOid: return Type::Integer;
  case Float4Oid:
  case Float8Oid: return Type::Real;
  case NumericOid:
    // Decided per row: "12.50" is Real and "12" is Integer, even in the same column.
    return std::strchr(PQgetvalue(result->rows, result->row, column), '.') ? Type::Real : Type::Integer;
  case ByteaOid: return Type::Blob;
  default: return Type::Text;
  }
}

bool isNull(const Result *result, int column) { return PQgetisnull(result->rows, result->row, column); }

qint64 intValue(const Result *result, int column) {
  // libpq gives an empty string for NULL, so NULL reads as 0; callers who must tell them apart ask
  // isNull().
  const char *text = PQgetvalue(result->rows, result->row, column);
  switch (result->types[std::size_t(column)]) {
  case BoolOid: return text[0] == 't' ? 1 : 0;
  case NumericOid:
  case Float8Oid:
  case Float4Oid: return qint64(std::strtod(text, nullptr));
  default: break;
  }
  // Digits with an optional sign, as the server writes integers.
  const bool negative = *text == '-';
  // Unsigned, because the magnitude of the lowest qint64 does not fit in a qint64; "-42" builds 42
  // and then 0 - 42 wraps to -42.
  quint64 v = 0;
  for (const char *p = negative ? text + 1 : text; *p >= '0' && *p <= '9'; ++p)
    v = v * 10 + quint64(*p - '0');
  return negative ? qint64(0 - v) : qint64(v);
}

double realValue(const Result *result, int column) {
  return std::strtod(PQgetvalue(result->rows, result->row, column), nullptr);
}

// The view points into the Result's memory and ends with release(). NULL gives a null view, an
// empty text an empty one with a data pointer.
QByteArrayView utf8(const Result *result, int column) {
  if (PQgetisnull(result->rows, result->row, column))
    return QByteArrayView();
  return QByteArrayView(PQgetvalue(result->rows, result->row, column), PQgetlength(result->rows, result->row, column));
}

QVariant value(const Result *result, int column) {
  switch (type(result, column)) {
  case Type::Integer: return QVariant(qlonglong(intValue(result, column)));
  case Type::Real: return QVariant(realValue(result, column));
  case Type::Null: return QVariant(QMetaType::fromType<QString>());
  case Type::Blob: {
    size_t length = 0;
    // libpq allocates the decoded bytes; they are copied into out before being freed.
    unsigned char *bytes = PQunescapeBytea(
        reinterpret_cast<const unsigned char *>(PQgetvalue(result->rows, result->row, column)), &length);
    const QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(length));
    PQfreemem(bytes);
    return QVariant(out);
  }
  default: {
    const QByteArrayView v = utf8(result, column);
    return QVariant(QString::fromUtf8(v.data(), v.size()));
  }
  }
}

qint64 changes(const Result *result) {
  const char *n = PQcmdTuples(result->rows);
  // libpq gives an empty string for commands that count no rows, such as BEGIN.
  return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

void exec(PGconn *connection, const char *sql) {
  t_lastState.clear();
  if (s_trace)
    s_trace(QByteArray(sql), {}, false);
  PGresult *r = PQexec(connection, sql);
  const ExecStatusType status = PQresultStatus(r);
  // A null result, as when libpq could not send at all, reports a fatal error and so lands here
  // too.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    try {
      fail(connection, r);
    } catch (...) {
      PQclear(r);
      throw;
    }
  }
  PQclear(r);
}

QString lastState() { return t_lastState; }

void setTrace(Trace trace) { s_trace = std::move(trace); }
bool tracing() { return bool(s_trace); }
// Hands a statement to the trace without running it.
void traced(const QByteArray &text, const QVariantList &params, bool prepared) {
  if (s_trace)
    s_trace(text, params, prepared);
}

// A new connection may get the address of a closed one, which prepare() could not tell apart; the
// set must be emptied by hand then.
void forget() {
  kept().statements.clear();
  kept().connection = nullptr;
}

QString messageFor(const QString &state, const QString &serverMessage) {
  // Class 08 is a connection failure; the 57P states mean the server is shutting down, has crashed
  // or is not yet accepting connections.
  if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02") ||
      state == QLatin1String("57P03"))
    return QStringLiteral("ارتباط با سرور پایگاه داده برقرار نیست. اتصال شبکه و روشن بودن سرور را بررسی کنید.");
  if (state == QLatin1String("28P01") || state == QLatin1String("28000"))
    return QStringLiteral("سرور پایگاه داده نام کاربر یا رمز را نپذیرفت.");
  if (state == QLatin1String("23505"))
    return QStringLiteral("ایستگاه دیگری همزمان همین شماره یا کد را ثبت کرد؛ چیزی ذخیره نشد. دوباره ذخیره کنید.");
  // Serialization failure, deadlock and lock not available: each may succeed when tried again.
  if (state == QLatin1String("40001") || state == QLatin1String("40P01") || state == QLatin1String("55P03"))
    return QStringLiteral("ایستگاه دیگری همزمان همین اطلاعات را تغییر داد. دوباره تلاش کنید.");
  return serverMessage;
}

} // namespace ServerQuery
