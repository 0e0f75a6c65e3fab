// The native reader on a server connection: statements run through libpq on
// SQLConn's own PGconn, prepared once per connection and kept, values sent as
// text (bytes as bytes), rows read where libpq keeps them. FastQuery uses it
// when SQLConn is a server connection; the embedded engine's reader is in
// fastquery.cpp beside it.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <functional>

struct pg_conn;
typedef struct pg_conn PGconn;

namespace ServerQuery {

class Result;

// Runs the statement (the embedded engine's text; see serversql.h) with its
// values. Throws ZvError with the server's message; lastState() then gives the
// server's SQLSTATE.
Result *run(PGconn *connection, const QString &sql, const QVariantList &params);
void release(Result *result);

bool next(Result *result);
int columnCount(const Result *result);
QString columnName(const Result *result, int column);
enum class Type { Integer, Real, Text, Blob, Null };
Type type(const Result *result, int column);
bool isNull(const Result *result, int column);
qint64 intValue(const Result *result, int column);
double realValue(const Result *result, int column);
QByteArrayView utf8(const Result *result, int column);
QVariant value(const Result *result, int column);
// Rows an INSERT, UPDATE or DELETE changed.
qint64 changes(const Result *result);

// Runs one statement without values and without keeping it (BEGIN, COMMIT, SET…).
void exec(PGconn *connection, const char *sql);

// Sees every statement sent on a server connection as the server gets it: its
// text, its values, and whether it ran as a kept prepared statement or as a
// plain query (BEGIN, the write lock, COMMIT). The benchmarks replay a save's
// statements through raw libpq with it; none is set otherwise.
using Trace = std::function<void(const QByteArray &text, const QVariantList &params, bool prepared)>;
void setTrace(Trace trace);
bool tracing();
void traced(const QByteArray &text, const QVariantList &params, bool prepared);

// The SQLSTATE of the last failure on this thread ("" when it had none).
QString lastState();
// Forgets the kept statements (the connection closed or changed).
void forget();

// The server's message as the user sees it: a lost connection, a refused
// sign-in or a station that changed the same rows at the same moment are said
// in Persian; the rest keep the server's words (they reach the error log).
QString messageFor(const QString &state, const QString &serverMessage);

} // namespace ServerQuery
