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

QString takenText(const Restore::Candidate &candidate) {
  if (!candidate.taken.isValid())
    return QStringLiteral("unknown");
  return TLib::ZvMiladyToShamsiStr(candidate.taken) + QLatin1Char(' ') +
         candidate.taken.toString(QStringLiteral("HH:mm:ss"));
}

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

// A server shop's archive (its entry Pelarin.sql): extracted by the same rules
// and checked whole; restored in place of the server's schema when asked.
int serverArchive(const QString &command, const QString &archive, const QString &folder, bool restore) {
  QTemporaryDir work;
  if (!work.isValid())
    return fail(command, QStringLiteral("no working folder"));
  const QString dump = QDir(work.path()).filePath(QLatin1String(Backup::kServerDumpEntry));
  QString error;
  if (!ServerDatabase::ExtractDump(archive, dump, &error))
    return fail(command, error);
  if (!restore)
    return succeed(command, QStringLiteral("ok %1 (a server database's snapshot, %2 bytes)")
                                .arg(QDir::toNativeSeparators(archive))
                                .arg(QFileInfo(dump).size()));
  ServerAddress address;
  try {
    address = ConnectionFile::read(folder).server;
  } catch (const ZvError &e) {
    return fail(command, e.message());
  }
  const QString keptAs = QStringLiteral("pelarin_before_restore_") +
                         Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
  if (!ServerDatabase::RestoreDump(address, dump, keptAs, &error))
    return fail(command, error + QStringLiteral("; the server database was left as it was"));
  return succeed(command, QStringLiteral("restored %1 on %2; the previous database is the schema %3")
                              .arg(QDir::toNativeSeparators(archive), address.display(), keptAs));
}

bool holdsServerDump(const QString &archive) {
  SafeExtract::Archive a;
  return a.open(archive).ok() && a.find(QLatin1String(Backup::kServerDumpEntry)) &&
         !a.find(QLatin1String(Backup::kDatabaseEntry));
}

int verify(const QStringList &args) {
  if (args.size() != 2)
    return usage();
  const QString archive = QFileInfo(args.at(1)).absoluteFilePath();
  if (holdsServerDump(archive))
    return serverArchive(QStringLiteral("verify"), archive, QString(), false);
  Restore::Candidate candidate;
  Restore::Result result = Restore::Inspect(archive, &candidate);
  if (!result.ok())
    return fail(QStringLiteral("verify"), result.text);
  // Extracted where there is room: the temporary folder, else beside the archive.
  std::unique_ptr<QTemporaryDir> work = std::make_unique<QTemporaryDir>();
  if (!work->isValid() || !Restore::RoomToExtract(candidate, work->path()))
    work = std::make_unique<QTemporaryDir>(QFileInfo(archive).absolutePath() + QStringLiteral("/verify-XXXXXX"));
  if (!work->isValid())
    return fail(QStringLiteral("verify"), QStringLiteral("no working folder"));
  if (!Restore::RoomToExtract(candidate, work->path()))
    return fail(QStringLiteral("verify"), QStringLiteral("not enough free space to extract %1 bytes").arg(candidate.inflatedSize));
  result = Restore::Extract(&candidate, work->path());
  if (!result.ok())
    return fail(QStringLiteral("verify"), result.text);
  return succeed(QStringLiteral("verify"), QStringLiteral("ok %1 (DBVersion %2, taken %3, %4 bytes)")
                                               .arg(QDir::toNativeSeparators(archive), candidate.dbVersion,
                                                    takenText(candidate))
                                               .arg(candidate.inflatedSize));
}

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
    server = ConnectionFile::read(folder).engine == DbEngine::PostgreSQL;
  } catch (const ZvError &e) {
    return fail(QStringLiteral("restore"), e.message());
  }
  if (server != holdsServerDump(archive))
    return fail(QStringLiteral("restore"), server ? QStringLiteral("this shop is on a server: the archive holds no server snapshot")
                                                  : QStringLiteral("the archive is a server database's snapshot"));
  if (server)
    return serverArchive(QStringLiteral("restore"), archive, folder, true);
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
  TConnectionForm::destroy();
  if (!result.ok()) {
    if (result.failure == Restore::Failure::OtherVersion)
      return fail(QStringLiteral("restore"), result.text + QStringLiteral(" (--any-version restores it anyway)"));
    return fail(QStringLiteral("restore"), result.text);
  }
  return succeed(QStringLiteral("restore"),
                 QStringLiteral("restored %1 (DBVersion %2, taken %3); the previous database is in %4")
                     .arg(QDir::toNativeSeparators(archive), candidate.dbVersion, takenText(candidate),
                          QDir::toNativeSeparators(safety)));
}

} // namespace

bool Handles(const QString &command) {
  return command == QLatin1String("backup") || command == QLatin1String("verify") ||
         command == QLatin1String("restore");
}

QString Usage() {
  return QStringLiteral("backup [--to DIR]\nverify ARCHIVE\nrestore [--any-version] ARCHIVE");
}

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
