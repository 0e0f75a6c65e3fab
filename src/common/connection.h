// The data module: owns the one database connection of the process, SQLConn.
// Every query of the program runs on it.
#pragma once

#include "common/connectionsettings.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

class TConnectionForm {
public:
  // Name of the one connection; QSqlDatabase::database(kConnectionName).
  static const char *const kConnectionName;

  // Registers the connection (closed) if it is not registered yet.
  static void create();
  // Opens the file with the program's options: foreign keys on, rollback journal,
  // synchronous EXTRA, a busy time-out. Throws ZvError("EDatabaseError") when the
  // file is missing or cannot be opened as a database. Never creates a file.
  // A postgresql:// URI opens that server database instead (openServer).
  static void open(const QString &databasePath);
  // Opens the shop's database on a server: the Qt driver for the server and,
  // on the same connection, libpq for the native reader. Throws
  // ZvError("EDatabaseError") with a Persian message when the server cannot be
  // reached, refuses the sign-in (needsPassword() then tells whether a password
  // would help) or holds no Pelarin database.
  static void openServer(const ServerAddress &address);
  // Opens what DB/Connection.ini of the program folder names: its SQLite file
  // (the default) or its server.
  static void openProgramFolder(const QString &programFolder);
  // After a failed openServer: the server asked for a password that was not given.
  static bool needsPassword();
  // After a failed openServer: the server refused the password it was given
  // (typed, or from libpq's password file).
  static bool passwordRefused();
  // The newest DBVersion this program knows (its last upgrade script). A server
  // database past it is refused: a station with an older program must be updated.
  static double knownDbVersion();
  static DbEngine engine();
  static void close();
  // Closes, waits, and opens the same file again (recovery after a lost connection).
  static void reconnect(int pauseMs = 1500);
  static bool isOpen();
  // The open file, or the server's URI (without a password).
  static QString databasePath();
  // The open server's address (with the password typed for this run).
  static ServerAddress serverAddress();
  // address with the password typed for this run when it names the server
  // SQLConn was last opened on (as user and database), else as it is.
  static ServerAddress withRunPassword(ServerAddress address);
  // Removes the registration (tests; the end of the program).
  static void destroy();

  // The path of DB/Pelarin.db below the given program folder.
  static QString defaultDatabasePath(const QString &programFolder);

  // SQLConn's own SQLite handle, for the native reader (common/fastquery.h);
  // nullptr while the connection is closed or on a server.
  static sqlite3 *nativeHandle();
  // SQLConn's own libpq connection on a server; nullptr otherwise.
  static pg_conn *serverHandle();
};

// Statements prepared once on SQLConn and kept while it stays open, for the
// statements run often (next numbers, an invoice's lines, lookups) and the
// lists read again. A taken statement is the taker's until it gives it back
// (reset, values cleared); taking the same text meanwhile prepares a second
// one, let go when given back. Closing or reopening the connection finalizes
// the kept ones first (and a taken one when it comes back).
namespace StatementCache {
struct Slot;
struct Taken {
  sqlite3_stmt *statement = nullptr;
  Slot *slot = nullptr; // null: not kept
};
// Throws ZvError with the database's message when the text does not prepare.
Taken take(const QString &sql);
void giveBack(const Taken &taken);
void clear();
int idleCount();
} // namespace StatementCache

// The connection every query is created on.
QSqlDatabase SQLConn();

// True when an engine result code says the file is held by another connection
// (busy or locked, extended codes included).
bool IsBusyCode(int sqliteCode);

// A transaction on SQLConn for a multi-statement write that must not be half
// done: commit() makes it stand; leaving the scope without commit rolls back.
// It takes the write lock at its start, so a key or number read inside it
// (the largest key plus one) or a stock figure checked inside it cannot be
// read by a second station or window at the same time; a busy database is
// waited on. The file's lock is BEGIN IMMEDIATE; on a server it is one
// advisory lock of the shop's database held until the transaction ends
// (kServerWriteLock), so the stations' writes run one after the other
// exactly as on the file, and a station that dies mid-save leaves nothing:
// the server rolls its transaction back and lets the lock go.
//
// The wait for another program's write lock (the file's, or the server's
// advisory lock held by another station) is writeLockWaitMs(); after it the
// transaction throws DatabaseBusyError() (zverror.h), as does a commit that
// cannot get the file. Nothing is written then.
class Transaction {
public:
  static constexpr long long kServerWriteLock = 0x50454c4152494e; // advisory lock key of writes
  Transaction();
  ~Transaction();
  void commit();

  static int writeLockWaitMs();
  // Tests shorten the wait.
  static void setWriteLockWaitMs(int ms);
  // Told (true) when a write has waited a moment for another program's lock,
  // and (false) when that wait ends; the windows show their please-wait notice.
  // It must not touch the database.
  static void setWaitNotice(std::function<void(bool waiting)> notice);
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;

private:
  bool m_done = false;
};
