// A consistent copy of a live database. The copy goes through SQLite's backup
// API on a connection of its own, so it holds the last committed state even
// while another connection is writing; a plain file copy taken during a write
// is torn. Used by the backups, the restore's safety copy and the updater.
#pragma once

#include <QString>

namespace Snapshot {

struct Options {
  // Run PRAGMA integrity_check on the copy and refuse it when it is not "ok".
  bool checkIntegrity = true;
  // fsync the copy and its folder, so it survives a power cut once renamed.
  bool durable = true;
};

// Copies the database at databasePath into targetPath. The copy is written
// under a temporary name beside the target and renamed only when complete (and
// checked), so targetPath is either the whole copy or untouched. A database
// that does not exist is never created. False with errorText on any failure.
bool Take(const QString &databasePath, const QString &targetPath, QString *errorText,
          const Options &options = Options());

// PRAGMA integrity_check on the file, opened read-only (a missing file fails).
// False with the first problems reported in errorText.
bool CheckIntegrity(const QString &databasePath, QString *errorText);

} // namespace Snapshot
