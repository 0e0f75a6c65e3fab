/*
 * Settles a restore and then an update that stopped midway in the program folder, and clears the
 * leftovers of updates and backups last.
 */
#include "maintenance/core/folderrecovery.h"

#include "maintenance/core/backup.h"
#include "maintenance/core/restore.h"
#include "updater/core/updateinstall.h"

#include <QFileInfo>

namespace FolderRecovery {

bool Pending(const QString &programFolder) {
  return QFileInfo::exists(Restore::JournalPath(programFolder)) ||
         QFileInfo::exists(UpdateInstall::JournalPath(programFolder));
}

Result Run(const QString &programFolder) {
  Result result;
  // Asked before the recoveries work on the journals; it stays true even when one of them fails.
  result.finished = Pending(programFolder);
  // The database first: an update's upgrade runs on whatever the restore left.
  if (!Restore::FinishInterrupted(programFolder, &result.errorText)) {
    result.ok = false;
    return result;
  }
  const UpdateInstall::Result update = UpdateInstall::Recover(programFolder);
  result.log = update.log;
  if (!update.ok) {
    result.ok = false;
    result.errorText = update.errorText;
    return result;
  }
  // Not reached after a failure, so these files stay for the next attempt.
  UpdateInstall::RemoveLeftovers(programFolder);
  Backup::RemoveLeftovers(programFolder);
  return result;
}

} // namespace FolderRecovery
