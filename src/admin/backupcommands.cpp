/*
 * Turns a backup, verify or restore command line into calls on the maintenance core, then into one
 * line of result and an exit code. The handler is picked by the first argument and still gets the
 * whole list, so the command sits at index 0 and a lone operand at index 1. Argument counts are
 * checked before anything is touched. What is learned of an archive travels in one
 * Restore::Candidate, from the inspection on to the success text. A restore also settles which
 * engine the program folder names, since files and servers differ in checks, locking and wording.
 */
#include "backupcommands.h"
#include "commandresult.h"

#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/safeextract.h"
#include "common/serverdatabase.h"
#include "common/zverror.h"
#include "maintenance/core/backup.h"
#include "maintenance/core/restore.h"
#include "maintenance/core/runninglock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace AdminBackup {

namespace {

using AdminResult::fail;
using AdminResult::succeed;

int usage() { return AdminResult::usage(Usage(), true); }

// An archive without a valid time gives "unknown", so the date conversion is never handed an
// invalid one. Otherwise the date is in the Solar calendar and the time on a 24-hour clock.
QString takenText(const Restore::Candidate &candidate) {
  if (!candidate.taken.isValid())
    return QStringLiteral("unknown");
  return TLib::ZvMiladyToShamsiStr(candidate.taken) + QLatin1Char(' ') +
         candidate.taken.toString(QStringLiteral("HH:mm:ss"));
}

// With no --to, targetFolder stays as Options sets it and the core picks the place. A relative DIR
// is resolved against the current directory, not the program folder. "backup --to" without a
// folder has two arguments and ends in the usage line.
int backup(const QStringList &args, const QString &folder) {
  Backup::Options options;
  if (args.size() == 3 && args.at(1) == QLatin1String("--to"))
    options.targetFolder = QFileInfo(args.at(2)).absoluteFilePath();
  else if (args.size() != 1)
    return usage();
  const Backup::Result result = Backup::MakeDatabaseBackup(folder, options);
  if (!result.ok())
    return fail(QStringLiteral("backup"), result.errorText);
  return succeed(QStringLiteral("backup"), QDir::toNativeSeparators(result.archivePath));
}

int verify(const QStringList &args) {
  if (args.size() != 2)
    return usage();
  const QString archive = QFileInfo(args.at(1)).absoluteFilePath();
  Restore::Candidate candidate;
  // Inspect comes first because it fills the candidate, whose sizes the room checks below depend
  // on.
  Restore::Result result = Restore::Inspect(archive, &candidate);
  if (!result.ok())
    return fail(QStringLiteral("verify"), result.text);
  // Extracted where there is room: the temporary folder, else beside the archive.
  std::unique_ptr<QTemporaryDir> work = std::make_unique<QTemporaryDir>();
  // The assignment creates the second folder before it lets go of the first; QTemporaryDir
  // replaces the XXXXXX with a unique suffix and removes its folder when destroyed.
  if (!work->isValid() || !Restore::RoomToExtract(candidate, work->path()))
    work = std::make_unique<QTemporaryDir>(QFileInfo(archive).absolutePath() + QStringLiteral("/verify-XXXXXX"));
  if (!work->isValid())
    return fail(QStringLiteral("verify"), QStringLiteral("no working folder"));
  // Asked again because the folder may now be the one beside the archive, whose free space has not
  // been looked at yet.
  if (!Restore::RoomToExtract(candidate, work->path()))
    return fail(QStringLiteral("verify"), QStringLiteral("not enough free space to extract %1 bytes").arg(candidate.inflatedSize));
  result = Restore::Extract(&candidate, work->path());
  if (!result.ok())
    return fail(QStringLiteral("verify"), result.text);
  // %2 is either empty or a phrase ending in a comma and a blank, so no space stands before
  // DBVersion. The size goes in through a second arg() because the form that takes several values
  // accepts strings, not numbers.
  return succeed(QStringLiteral("verify"), QStringLiteral("ok %1 (%2DBVersion %3, taken %4, %5 bytes)")
                                               .arg(QDir::toNativeSeparators(archive),
                                                    candidate.serverDump ? QStringLiteral("a server database's snapshot, ")
                                                                         : QString(),
                                                    candidate.dbVersion, takenText(candidate))
                                               .arg(candidate.inflatedSize));
}

// Takes args by value because the option is cut out of its own copy. "restore --any-version A" has
// three entries and becomes "restore A", so the archive is at index 1 either way.
int restore(QStringList args, const QString &folder) {
  Restore::RunOptions options;
  if (args.size() == 3 && args.at(1) == QLatin1String("--any-version")) {
    options.allowOtherVersion = true;
    args.removeAt(1);
  }
  if (args.size() != 2)
    return usage();
  const QString archive = QFileInfo(args.at(1)).absoluteFilePath();
  bool server = false;
  try {
    // Reading the connection file can throw, and that ends the command before the lock is taken or
    // the archive is opened.
    server = ConnectionFile::read(folder).engine == DbEngine::PostgreSQL;
  } catch (const ZvError &e) {
    return fail(QStringLiteral("restore"), e.message());
  }
  if (!server && !QFileInfo::exists(TConnectionForm::defaultDatabasePath(folder)))
    return fail(QStringLiteral("restore"), QStringLiteral("no database in %1").arg(QDir::toNativeSeparators(folder)));
  // Pelarin must not have the database file open while it is replaced; it stays
  // out while this runs. A server refuses the switch itself while any station is connected.
  RunningLock::Holder lock;
  if (!server && !lock.acquire(folder))
    return fail(QStringLiteral("restore"), QStringLiteral("Pelarin is running on %1; close it first")
                                              .arg(QDir::toNativeSeparators(folder)));
  Restore::Candidate candidate;
  QString safety;
  const Restore::Result result = Restore::Run(archive, folder, options, &candidate, &safety);
  // Closed before the result is looked at, so success and failure both leave no connection behind.
  TConnectionForm::destroy();
  if (!result.ok()) {
    // Tested before the server case, so a version mismatch gets the hint about the option on
    // either engine.
    if (result.failure == Restore::Failure::OtherVersion)
      return fail(QStringLiteral("restore"), result.text + QStringLiteral(" (--any-version restores it anyway)"));
    // OtherEngine is left out here and falls through to the plain text below.
    if (server && result.failure != Restore::Failure::OtherEngine)
      return fail(QStringLiteral("restore"), result.text + QStringLiteral("; the server database was left as it was"));
    return fail(QStringLiteral("restore"), result.text);
  }
  // The safety text filled in by Run is a schema name for a server and a path for a file, so only
  // the path gets native separators.
  return succeed(QStringLiteral("restore"),
                 QStringLiteral("restored %1 (DBVersion %2, taken %3); the previous database is %4")
                     .arg(QDir::toNativeSeparators(archive), candidate.dbVersion, takenText(candidate),
                          server ? QStringLiteral("the schema ") + safety
                                 : QStringLiteral("in ") + QDir::toNativeSeparators(safety)));
}

} // namespace

bool Handles(const QString &command) {
  return command == QLatin1String("backup") || command == QLatin1String("verify") ||
         command == QLatin1String("restore");
}

QString Usage() {
  return QStringLiteral("backup [--to DIR]\nverify ARCHIVE\nrestore [--any-version] ARCHIVE");
}

// value(0) gives an empty string for an empty list, which matches no command and ends in the usage
// line.
int Run(const QStringList &args, const QString &programFolder) {
  const QString command = args.value(0);
  if (command == QLatin1String("backup"))
    return backup(args, programFolder);
  if (command == QLatin1String("verify"))
    return verify(args);
  if (command == QLatin1String("restore"))
    return restore(args, programFolder);
  return usage();
}

} // namespace AdminBackup
