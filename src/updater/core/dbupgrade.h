// Database upgrade: numbered scripts kept in the update database
// (Update/DB.sqlite, table "Update") brought to the program database.
// Every pending script and the DBVersion it leaves run in one transaction on
// SQLConn, so an upgrade either stands whole or leaves the database as it was.
#pragma once

struct sqlite3;

#include <QList>
#include <QString>
#include <QStringList>

namespace DbUpgrade {

// Cuts a script into batches at the lines that hold just GO (blanks around it
// allowed; LF or CRLF line ends). A GO inside a word, a quoted text or
// identifier, or a comment does not cut. Batches holding only blanks are dropped.
QStringList SplitBatches(const QString &script);

// Runs one batch of an upgrade script on an open database, statement by
// statement, as the upgrade does (the portable ALTER forms included, transaction
// control refused). Throws ZvError with the engine's text on a failure.
void RunBatch(sqlite3 *db, const QString &batch);

// The Setting row DBVersion of SQLConn's database as a number; an empty value
// reads as 0. Throws ZvError when the row is missing or the value is not a
// non-negative number, so a bad database stops an update before any download.
// storeEmptyAsZero: an empty value is also written back as 0.
double ReadDbVersion(bool storeEmptyAsZero = false);

// A script number as DBVersion stores it: a whole number without decimals.
QString VersionNumberText(double version);

struct Script {
  qint64 id = 0;
  double dbVer = 0;
  QString appVer;
  QString sqlText;
};

// Scripts of the update database newer than dbVersion in the order they must
// run (DBVer, then id), up to the first one that a later program version
// brings (AppVer newer than programVersion as a dotted version): scripts run
// in sequence, so one never overtakes a script still waiting. Opens the file
// read-only; throws ZvError when it is missing, has no table "Update" or holds
// an AppVer that is not a dotted version.
QList<Script> PendingScripts(const QString &updateDbPath, double dbVersion, const QString &programVersion);

struct Result {
  bool ok = false;
  double dbVersion = 0;   // DBVersion after the run (unchanged on failure)
  QStringList log;        // lines for the updater's log
  QString errorText;      // the cause of a failure
};

// Reads DBVersion, selects the pending scripts and runs them all with their
// DBVersion updates in one write transaction; foreign_key_check and
// integrity_check must be clean before the commit. A script that tries to
// manage transactions or other database files (BEGIN, COMMIT, END, ROLLBACK,
// SAVEPOINT, RELEASE, VACUUM, ATTACH, DETACH) is refused. Any failure rolls
// everything back.
// The engine's part of a run (the file's in dbupgrade.cpp, the server's in
// dbupgrade_server.cpp); RunSteps does the rest the same way for both:
// DBVersion, the pending scripts in order, the DBVersion each leaves, the log.
class UpgradeSteps {
public:
  virtual ~UpgradeSteps() = default;
  virtual void begin() = 0;          // the write transaction
  virtual void beforeScripts() {}    // once there are scripts to run
  virtual void runScript(const QString &sqlText) = 0;
  virtual void writeDbVersion(double version) = 0;
  virtual void commit() = 0;         // checks, then commits; leaving without it rolls back
};
Result RunSteps(UpgradeSteps &steps, const QString &updateDbPath, const QString &programVersion);

// On a server connection the same run goes to RunServerUpgrade.
Result RunUpgrade(const QString &updateDbPath, const QString &programVersion);

// The run on a server connection (dbupgrade_server.cpp): the scripts in their
// server form, in one transaction under the write lock of the shop's database,
// so stations and a second updater wait and the scripts run once.
Result RunServerUpgrade(const QString &updateDbPath, const QString &programVersion);

} // namespace DbUpgrade
