// Restoring a backup archive over the database, in steps the backup window and
// pelarin-admin both follow: inspect the archive, extract its root Pelarin.db
// safely and check it, take a safety backup of the current database, then put
// the candidate in place atomically and reopen. Any failure after the current
// database was touched brings it back as it was, byte for byte, and reopens it.
// A shop on a server (DB/Connection.ini) takes the same steps with its
// archives' Pelarin.sql, the server database's snapshot: extracted by the
// same rules, checked whole, and switched in on the server in one transaction
// (the old tables kept under another schema name) only when it loaded and
// checked, never while another connection uses the database.
#pragma once

#include "common/safeextract.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace Restore {

enum class Failure {
  None,
  NotZip,        // the chosen file is not a .zip
  Unsafe,        // the archive is unreadable or holds a hostile entry
  Missing,       // no Pelarin.db at the archive's root
  NoSpace,       // not enough room to extract or to place the database
  WorkingFolder, // the working folder cannot be made
  NotDatabase,   // the entry is no SQLite database
  Foreign,       // an SQLite database, but not the program's
  Corrupt,       // fails its integrity check
  SafetyBackup,  // the backup of the current database failed: nothing was changed
  Replace,       // the database could not be replaced: the old one is back
  OtherVersion,  // the archive's DBVersion differs and that was not allowed
  OtherEngine,   // a file's archive for a server shop, or a server's for a file
  InUse,         // server: another station or program uses the database; nothing changed
  Server,        // server: unreachable, or the switch failed and was rolled back; nothing changed
};

struct Result {
  Failure failure = Failure::None;
  QString text; // the reason, for the message and the log
  QString object; // Foreign by its schema: the first object not of the program ("trigger TR_x")
  bool ok() const { return failure == Failure::None; }
};

// What an archive offers.
struct Candidate {
  QString archivePath;
  qint64 archiveSize = 0;  // bytes of the archive file
  qint64 inflatedSize = 0; // stated size of its Pelarin.db (or Pelarin.sql)
  bool serverDump = false; // the archive holds a server database's snapshot
  QDateTime taken;         // the entry's time (when the backup was made)
  QString extractedPath;   // after Extract
  QString dbVersion;       // after Extract: its DBVersion setting
};

// The working folder's name: the archive's name with every (case-blind)
// occurrence of its extension removed, "_" and the time hhmmss.
QString WorkingFolderName(const QString &archivePath, const QTime &time);
// The archive's name ends in ".zip" (any case).
bool IsZipName(const QString &path);

// Opens the archive safely and finds the root Pelarin.db (size, time), or
// else a server snapshot's root Pelarin.sql.
Result Inspect(const QString &archivePath, Candidate *candidate);
// The bytes free for the user on the disk of folder; -1 when unknown.
qint64 FreeSpace(const QString &folder);
// Room for the extraction in workFolder: the inflated size plus a reserve.
bool RoomToExtract(const Candidate &candidate, const QString &workFolder);
// Room in DB/ for the new file beside the old one (none needed when the
// extracted file can be renamed there from the same disk, nor for a server).
bool RoomToPlace(const Candidate &candidate, const QString &workFolder, const QString &programFolder);

// Extracts Pelarin.db into workFolder and checks it: an SQLite database that
// passes integrity_check and holds Setting (with DBVersion), Users and Factor.
// A server snapshot is checked whole (written to its end) and for its DBVersion.
Result Extract(Candidate *candidate, const QString &workFolder,
               const SafeExtract::Limits &limits = SafeExtract::Limits());
// Checks a database file as Extract does; its DBVersion goes to dbVersion.
Result CheckCandidate(const QString &databasePath, QString *dbVersion);

// The archive is for this shop's engine (its file, or its server); else
// OtherEngine, or Server when DB/Connection.ini cannot be read.
Result SuitsShop(const Candidate &candidate, const QString &programFolder);

// DBVersion of the database in the program folder (through SQLConn when it is
// open, else read from the file or the server); empty when unreadable.
QString CurrentVersion(const QString &programFolder);

// Runs the long part of a step (the server's switch), e.g. on a worker thread
// behind a progress dialog, handing it where it tells how far it is (done of
// total bytes); it returns when the part has run. Empty: right here.
using PartProgress = std::function<void(qint64 done, qint64 total)>;
using LongPart = std::function<void(const std::function<void(const PartProgress &progress)> &part)>;

// Backs up the current database (archive "..._BeforeRestore.zip" in BackUp),
// closes SQLConn, replaces DB/Pelarin.db with the candidate (no journal of the
// old file stays beside it), reopens SQLConn on it and reads it. On failure the
// old database is back, unchanged, and SQLConn is open on it again (when it was
// open before). kept receives where the replaced data stays: the safety
// backup's path, or on a server the schema that keeps the old tables.
// On a server shop SQLConn and the program's listener are closed for the
// switch (it is refused while any other connection is there) and opened again
// afterwards, on the restored database or, after a failure, on the untouched one.
// Called on the thread of SQLConn; longPart runs the switch itself.
Result Apply(const Candidate &candidate, const QString &programFolder, QString *kept = nullptr,
             const LongPart &longPart = LongPart());

// <programFolder>/RestoreWork: the restores' working folders live below it, on
// the disk of the database (never beside the archive, which may be read-only).
QString WorkArea(const QString &programFolder);
// The journal of the database's replacement, beside the database.
QString JournalPath(const QString &programFolder);
// Finishes a restore that was stopped midway (the database is then wholly the old
// or wholly the restored one) and removes what it left: copies beside the
// database and the working folders. The caller holds the running lock. False
// with errorText when the journal could not be finished.
bool FinishInterrupted(const QString &programFolder, QString *errorText);

struct RunOptions {
  // Restore an archive whose DBVersion differs from the current database's.
  bool allowOtherVersion = false;
  SafeExtract::Limits limits;
};

// The whole restore without questions (pelarin-admin): inspect, check the
// archive suits the shop, check the room,
// extract into a working folder below WorkArea, check, apply; the working
// folder is removed on every path. candidate and safetyArchive tell what was done.
Result Run(const QString &archivePath, const QString &programFolder, const RunOptions &options = RunOptions(),
           Candidate *candidate = nullptr, QString *safetyArchive = nullptr);

} // namespace Restore
