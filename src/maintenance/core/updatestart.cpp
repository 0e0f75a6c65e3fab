/*
 * Builds the updater's path and launches it detached, so it keeps running after the program that
 * started it has closed.
 */
#include "maintenance/core/updatestart.h"

#include "common/appvalues.h"
#include "common/programfolder.h"

#include <QProcess>

namespace UpdateStart {

QString UpdaterPath() {
  return ProgramFolder::filePath(QStringLiteral("Novarel") + QLatin1String(kProgramSuffix));
}

bool StartUpdater() {
  const bool started = QProcess::startDetached(UpdaterPath(), {});
  AskBackupOnExit = false;
  return started;
}

} // namespace UpdateStart
