// Backups of the database: ZIP archives of DB/Pelarin.db in the program
// folder's BackUp folder, named by the Solar date and the time of day.
#pragma once

#include <QString>
#include <QTime>

namespace Backup {

enum class Outcome { Done, DatabaseMissing, CopyFailed, ArchiveFailed };

struct Result {
  Outcome outcome = Outcome::ArchiveFailed;
  QString archivePath; // the archive written (Done only)
  QString errorText;   // what went wrong, for the log and the message
  bool ok() const { return outcome == Outcome::Done; }
};

// <programFolder>/BackUp
QString backupFolder(const QString &programFolder);
// Zerovan_Pelarin_yyyy_mm_dd_hhmmss from a Solar date text yyyy/mm/dd and a time.
QString stamp(const QString &solarDate, const QTime &time);
// DatabaseBackup_<stamp>.zip
QString archiveFileName(const QString &stamp);

// Copies DB/Pelarin.db of the program folder into a working folder, packs it as
// the single root entry "Pelarin.db" (Deflate) into the dated archive of the
// backup folder, and removes the working folder. The archive is written under
// a temporary name and renamed at the end, so a failure leaves no half archive;
// an archive of the same name (same second) is replaced. Uses TodayDate and the
// program clock for the name.
Result MakeDatabaseBackup(const QString &programFolder);

// The backup when the program closes: true when the archive exists afterwards.
// The caller closes the connection and shows the please-wait notice.
bool ExitBackup(const QString &programFolder);

} // namespace Backup
