// Backups of the database: ZIP archives of DB/Pelarin.db in the program
// folder's BackUp folder, named by the Solar date and the time of day.
#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

namespace Backup {

enum class Outcome { Done, DatabaseMissing, CopyFailed, DatabaseDamaged, ArchiveFailed };

struct Result {
  Outcome outcome = Outcome::ArchiveFailed;
  QString archivePath; // the archive written (Done only)
  QString errorText;   // what went wrong, for the log and the message
  bool ok() const { return outcome == Outcome::Done; }
};

struct Options {
  // Refuse to archive a copy that fails PRAGMA integrity_check. The safety copy
  // taken before a restore keeps even a damaged database.
  bool checkIntegrity = true;
  // Appended to the stamp in the archive's name ("_BeforeRestore").
  QString nameSuffix;
  // Where the archive goes; empty: the program folder's BackUp folder.
  QString targetFolder;
};

// The one entry of every archive.
inline const char *const kDatabaseEntry = "Pelarin.db";
// The entry of a server shop's archive instead: the snapshot of its server
// database as SQL (ServerDatabase::Dump).
inline const char *const kServerDumpEntry = "Pelarin.sql";

// <programFolder>/BackUp
QString backupFolder(const QString &programFolder);
// Zerovan_Pelarin_yyyy_mm_dd_hhmmss from a Solar date text yyyy/mm/dd and a time.
QString stamp(const QString &solarDate, const QTime &time);
// The stamp of a moment: its Solar date and its time of day.
QString stampAt(const QDateTime &moment);
// DatabaseBackup_<stamp>.zip
QString archiveFileName(const QString &stamp);

// Takes a snapshot of DB/Pelarin.db of the program folder through SQLite's
// backup API (consistent while the program or another process writes), checks
// it, packs it as the single root entry "Pelarin.db" (Deflate) into the archive
// of the backup folder named by the program clock at this moment, and removes
// the working folder. The archive is written under a temporary name, flushed to
// the disk and renamed at the end, so a failure leaves no half archive; an
// archive of the same name (same second) is never replaced: the new one gets a
// counter ("_2") before ".zip".
// A shop on a server (DB/Connection.ini) gets the same archive name with the
// server database's snapshot as its entry.
Result MakeDatabaseBackup(const QString &programFolder, const Options &options = Options());

// Removes what stopped backups left in the backup folder: archives under their
// temporary names and working folders. The caller holds the running lock.
void RemoveLeftovers(const QString &programFolder);

// The backup when the program closes: true when the archive exists afterwards.
// The caller closes the connection and shows the please-wait notice.
bool ExitBackup(const QString &programFolder);

} // namespace Backup
