// Restoring a backup archive over the database, in steps the backup window and
// pelarin-admin both follow: inspect the archive, extract its root Pelarin.db
// safely and check it, take a safety backup of the current database, then put
// the candidate in place atomically and reopen. Any failure after the current
// database was touched brings it back as it was, byte for byte, and reopens it.
#pragma once

#include "common/safeextract.h"

#include <QDateTime>
#include <QString>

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
  qint64 inflatedSize = 0; // stated size of its Pelarin.db
  QDateTime taken;         // the entry's time (when the backup was made)
  QString extractedPath;   // after Extract
  QString dbVersion;       // after Extract: its DBVersion setting
};

// The working folder's name: the archive's name with every (case-blind)
// occurrence of its extension removed, "_" and the time hhmmss.
QString WorkingFolderName(const QString &archivePath, const QTime &time);
// The archive's name ends in ".zip" (any case).
bool IsZipName(const QString &path);

// Opens the archive safely and finds the root Pelarin.db (size, time).
Result Inspect(const QString &archivePath, Candidate *candidate);
// The bytes free for the user on the disk of folder; -1 when unknown.
qint64 FreeSpace(const QString &folder);
// Room for the extraction in workFolder: the inflated size plus a reserve.
bool RoomToExtract(const Candidate &candidate, const QString &workFolder);
// Room in DB/ for the new file beside the old one (none needed when the
// extracted file can be renamed there from the same disk).
bool RoomToPlace(const Candidate &candidate, const QString &workFolder, const QString &programFolder);

// Extracts Pelarin.db into workFolder and checks it: an SQLite database that
// passes integrity_check and holds Setting (with DBVersion), Users and Factor.
Result Extract(Candidate *candidate, const QString &workFolder,
               const SafeExtract::Limits &limits = SafeExtract::Limits());
// Checks a database file as Extract does; its DBVersion goes to dbVersion.
Result CheckCandidate(const QString &databasePath, QString *dbVersion);

// DBVersion of the database in the program folder (through SQLConn when it is
// open, else read from the file); empty when unreadable.
QString CurrentVersion(const QString &programFolder);

// Backs up the current database (archive "..._BeforeRestore.zip" in BackUp),
// closes SQLConn, replaces DB/Pelarin.db with the candidate (no journal of the
// old file stays beside it), reopens SQLConn on it and reads it. On failure the
// old database is back, unchanged, and SQLConn is open on it again (when it was
// open before). safetyArchive receives the safety backup's path.
Result Apply(const Candidate &candidate, const QString &programFolder, QString *safetyArchive = nullptr);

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

// The whole restore without questions (pelarin-admin): inspect, check the room,
// extract into a working folder below WorkArea, check, apply; the working
// folder is removed on every path. candidate and safetyArchive tell what was done.
Result Run(const QString &archivePath, const QString &programFolder, const RunOptions &options = RunOptions(),
           Candidate *candidate = nullptr, QString *safetyArchive = nullptr);

} // namespace Restore
