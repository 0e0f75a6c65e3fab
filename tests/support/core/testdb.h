// A fresh copy of the shipped empty database in a temporary program folder,
// opened as SQLConn for the lifetime of the object. In a server entry of the
// tests (PELARIN_TEST_ENGINE=PostgreSQL) SQLConn is instead a new database of
// its own on the test server, made from the shop template and dropped after.
#pragma once

#include "common/connectionsettings.h"

#include <QString>
#include <QTemporaryDir>

class TestDb {
public:
  // Copies the generated EmptyDB/Pelarin.db to <tmp>/DB/Pelarin.db and opens it.
  explicit TestDb(bool openConnection = true);
  ~TestDb();
  TestDb(const TestDb &) = delete;
  TestDb &operator=(const TestDb &) = delete;

  QString folder() const { return m_dir.path(); } // stands for the program folder
  QString databasePath() const;
  // What TConnectionForm::open takes for this database: the file or the server URI.
  QString target() const;
  // Opens SQLConn on this database again.
  void open();
  // The tests run on a server.
  static bool serverEngine();
  // SQLConn is inside a transaction (one left open would be a fault).
  static bool transactionOpen();

private:
  QTemporaryDir m_dir;
  ServerAddress m_server;
};

// A trigger that makes a write fail with the message, on either engine: a
// storage failure in the middle of a write. event is "INSERT" or "UPDATE OF
// column"; when is a condition on NEW or OLD (empty: every row).
void AddFailingTrigger(const QString &name, const QString &event, const QString &table, const QString &when,
                       const QString &message);
void DropFailingTrigger(const QString &name, const QString &table);
// Skips the test function on a server: what it checks is the file's own.
#define SKIP_ON_SERVER(why)                                                                                            \
  do {                                                                                                                 \
    if (TestDb::serverEngine())                                                                                        \
      QSKIP(why);                                                                                                      \
  } while (false)

// Skips the test function on the file: it needs several stations on a server.
#define SKIP_ON_SERVER_ONLY()                                                                                          \
  do {                                                                                                                 \
    if (!TestDb::serverEngine())                                                                                       \
      QSKIP("runs on a server only");                                                                                  \
  } while (false)

// Path of the generated empty database and of the source tree.
QString emptyDatabasePath();
QString sourcePath(const QString &relative);
