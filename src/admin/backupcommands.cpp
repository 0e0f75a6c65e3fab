/*
 * Runs the backup, verify and restore commands of a command-line tool and turns each outcome into
 * one line of text and an exit code. Run picks a handler by the first word of args, which stays in
 * the list, so every handler counts the command itself among its arguments. A handler checks that
 * count, calls the Backup or Restore core and ends through succeed (stdout, 0), fail (stderr, 1)
 * or usage (stderr, 2).
 */
#include "backupcommands.h"

#include "common/calendar.h"
#include "common/connection.h"
#include "maintenance/core/backup.h"
#include "maintenance/core/restore.h"
#include "maintenance/core/runninglock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace AdminBackup {

namespace {

int succeed(const QString &command, const QString &text) {
  QTextStream(stdout) << command << ": " << text << "\n";
  return 0;
}

int fail(const QString &command, const QString &text) {
  QTextStream(stderr) << command << ": " << text << "\n";
  return 1;
}

// Usage() puts one form on each line; the breaks become " | " here so that the message stays on a
// single line.
int usage() {
  QTextStream(stderr) << "usage: pelarin-admin [--folder DIR] " << Usage().replace(QLatin1Char('\n'), QStringLiteral(" | ")) << "\n";
  return 2;
}

QString takenText(const Restore::Candidate &candidate) {
  if (!candidate.taken.isValid())
    return QStringLiteral("unknown");
  return TLib::ZvMiladyToShamsiStr(candidate.taken) + QLatin1Char(' ') +
         candidate.taken.toString(QStringLiteral("HH:mm:ss"));
}

int backup(const QStringList &args, const QString &folder) {
  Backup::Options options;
  // "backup --to DIR" has three entries and a bare "backup" one. Anything else, such as "backup
  // DIR" with two, ends in the usage line.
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
  // Comes first because the room check, the extraction and the closing message all work from this
  // candidate.
  Restore::Result result = Restore::Inspect(archive, &candidate);
  if (!result.ok())
    return fail(QStringLiteral("verify"), result.text);
  // Extracted where there is room: the temporary folder, else beside the archive.
  std::unique_ptr<QTemporaryDir> work = std::make_unique<QTemporaryDir>();
  if (!work->isValid() || !Restore::RoomToExtract(candidate, work->path()))
    work = std::make_unique<QTemporaryDir>(QFileInfo(archive).absolutePath() + QStringLiteral("/verify-XXXXXX"));
  if (!work->isValid())
    return fail(QStringLiteral("verify"), QStringLiteral("no working folder"));
  // Asked again because the folder beside the archive has not been measured yet.
  if (!Restore::RoomToExtract(candidate, work->path()))
    return fail(QStringLiteral("verify"), QStringLiteral("not enough free space to extract %1 bytes").arg(candidate.inflatedSize));
  // The extracted files last only as long as work, which deletes its folder on every return below.
  result = Restore::Extract(&candidate, work->path());
  if (!result.ok())
    return fail(QStringLiteral("verify"), result.text);
  return succeed(QStringLiteral("verify"), QStringLiteral("ok %1 (DBVersion %2, taken %3, %4 bytes)")
                                               .arg(QDir::toNativeSeparators(archive), candidate.dbVersion,
                                                    takenText(candidate))
                                               .arg(candidate.inflatedSize));
}

// args is taken by value because the option is cut out of it below.
int restore(QStringList args, const QString &folder) {
  Restore::RunOptions options;
  if (args.size() == 3 && args.at(1) == QLatin1String("--any-version")) {
    options.allowOtherVersion = true;
    // "restore --any-version FILE" shrinks from three entries to two, so the archive is at index 1
    // in both forms.
    args.removeAt(1);
  }
  if (args.size() != 2)
    return usage();
  const QString archive = QFileInfo(args.at(1)).absoluteFilePath();
  if (!QFileInfo::exists(TConnectionForm::defaultDatabasePath(folder)))
    return fail(QStringLiteral("restore"), QStringLiteral("no database in %1").arg(QDir::toNativeSeparators(folder)));
  // Pelarin must not have the database open while it is replaced; it stays out while this runs.
  RunningLock::Holder lock;
  if (!lock.acquire(folder))
    return fail(QStringLiteral("restore"), QStringLiteral("Pelarin is running on %1; close it first")
                                              .arg(QDir::toNativeSeparators(folder)));
  Restore::Candidate candidate;
  QString safety;
  const Restore::Result result = Restore::Run(archive, folder, options, &candidate, &safety);
  // Done before the result is looked at, so the connection is dropped after a failure too, and
  // while the lock is still held.
  TConnectionForm::destroy();
  if (!result.ok()) {
    if (result.failure == Restore::Failure::OtherVersion)
      return fail(QStringLiteral("restore"), result.text + QStringLiteral(" (--any-version restores it anyway)"));
    return fail(QStringLiteral("restore"), result.text);
  }
  // One arg call fills all four places in a single pass, so a "%1" inside a path is not taken for
  // a placeholder.
  return succeed(QStringLiteral("restore"),
                 QStringLiteral("restored %1 (DBVersion %2, taken %3); the previous database is in %4")
                     .arg(QDir::toNativeSeparators(archive), candidate.dbVersion, takenText(candidate),
                          QDir::toNativeSeparators(safety)));
}

} // namespace

// Keep these names in step with the ones Run compares.
bool Handles(const QString &command) {
  return command == QLatin1String("backup") || command == QLatin1String("verify") ||
         command == QLatin1String("restore");
}

QString Usage() {
  return QStringLiteral("backup [--to DIR]\nverify ARCHIVE\nrestore [--any-version] ARCHIVE");
}

int Run(const QStringList &args, const QString &programFolder) {
  // value(0) gives an empty string for an empty list, which matches no command and falls through
  // to usage.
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
