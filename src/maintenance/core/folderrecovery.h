// What every program that opens the program folder (Pelarin, pelarin-admin,
// Novarel) does first, before it reads Setting.ini, a program's version or the
// database: it finishes or rolls back a replacement that a stopped process left
// midway, a restore (DB/Restore.journal) or an update (Download/Novarel.journal,
// its database upgrade included), and removes what stopped runs left behind
// (temporary copies, working folders, downloads). The caller holds the running
// lock (RunningLock), so no other process is using those files.
#pragma once

#include <QString>
#include <QStringList>

namespace FolderRecovery {

// A journal of a stopped replacement is in the folder.
bool Pending(const QString &programFolder);

struct Result {
  bool ok = true;       // nothing was pending, or it was finished
  bool finished = false; // a stopped replacement was finished or rolled back
  QStringList log;      // the updater's lines of what it did
  QString errorText;
};

Result Run(const QString &programFolder);

} // namespace FolderRecovery
