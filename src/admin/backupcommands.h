// pelarin-admin's backup commands, for scheduled backups and for restoring
// without the program's window:
//   backup [--to DIR]                  archive the database (BackUp/ or DIR)
//   verify ARCHIVE                     check an archive without touching the database
//   restore [--any-version] ARCHIVE    put an archive's database in place
// Each prints one line and exits 0 on success, 1 on failure.
#pragma once

#include <QStringList>

namespace AdminBackup {

// The command is one of the above.
bool Handles(const QString &command);
// Runs it on the program folder; args start with the command. 2 on a wrong
// command line (after printing the usage line).
int Run(const QStringList &args, const QString &programFolder);
// The usage lines of the commands.
QString Usage();

} // namespace AdminBackup
