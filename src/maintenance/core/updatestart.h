// Starting the updater Novarel from the program folder. The caller closes the
// program afterwards; no backup is offered then.
#pragma once

#include <QString>

namespace UpdateStart {

// Suffix of program files on this platform.
#ifdef Q_OS_WIN
inline const char *const kProgramSuffix = ".exe";
#else
inline const char *const kProgramSuffix = "";
#endif

// <program folder>/Novarel (with the platform's suffix).
QString UpdaterPath();

// Starts the updater without arguments, then clears AskBackupOnExit. Returns
// whether it started; a missing updater is not reported.
bool StartUpdater();

} // namespace UpdateStart
