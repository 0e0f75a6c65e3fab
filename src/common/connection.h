// The data module: owns the one database connection of the process, SQLConn.
// Every query of the program runs on it.
#pragma once

#include <QSqlDatabase>
#include <QString>

class TConnectionForm {
public:
  // Name of the one connection; QSqlDatabase::database(kConnectionName).
  static const char *const kConnectionName;

  // Registers the connection (closed) if it is not registered yet.
  static void create();
  // Opens the file with the program's options: foreign keys on, rollback journal,
  // synchronous FULL, a busy time-out. Throws ZvError("EDatabaseError") when the
  // file is missing or cannot be opened as a database. Never creates a file.
  static void open(const QString &databasePath);
  static void close();
  // Closes, waits, and opens the same file again (recovery after a lost connection).
  static void reconnect(int pauseMs = 1500);
  static bool isOpen();
  static QString databasePath();
  // Removes the registration (tests; the end of the program).
  static void destroy();

  // The path of DB/Pelarin.db below the given program folder.
  static QString defaultDatabasePath(const QString &programFolder);
};

// The connection every query is created on.
QSqlDatabase SQLConn();

// A transaction on SQLConn for a multi-statement write that must not be half
// done: commit() makes it stand; leaving the scope without commit rolls back.
// It takes the write lock at its start (BEGIN IMMEDIATE), so a key or number
// read inside it (the largest key plus one) cannot be read by a second
// station or window at the same time; a busy file is waited on.
class Transaction {
public:
  Transaction();
  ~Transaction();
  void commit();
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;

private:
  bool m_done = false;
};
