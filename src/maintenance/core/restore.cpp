/*
 * Replaces the shop's database with the one in a backup archive. Run() leads through the steps:
 * Inspect() finds the entry, SuitsShop() and the room checks refuse early, Extract() unpacks and
 * checks the content, and Apply() makes the switch. The Candidate carries the facts between them:
 * Inspect() decides serverDump, Extract() fills dbVersion and extractedPath, and Apply() relies on
 * them. A database file is switched under a journal, which FinishInterrupted() settles if the
 * process stops midway; a server dump goes to ServerDatabase instead.
 */
#include "maintenance/core/restore.h"

#include "common/atomicreplace.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/programschema.h"
#include "common/serverchanges.h"
#include "common/serverdatabase.h"
#include "common/serverdump.h"
#include "common/records.h"
#include "common/settings.h"
#include "common/snapshot.h"
#include "common/zverror.h"
#include "maintenance/core/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>

namespace Restore {

namespace {

// Qt keeps connections in one list by name, and adding a name again replaces the earlier
// connection, so readProgramTables() must not run twice at the same time.
const char *const kCheckConnection = "RestoreCheck";

// The third member, the refused object, stays empty here; callers that can name one set it
// afterwards.
Result failure(Failure kind, const QString &text) {
  return Result{kind, text, QString()};
}

// A volume that cannot be determined counts as a different disk, so RoomToPlace() then asks for
// free space instead of counting on a rename.
bool sameDisk(const QString &a, const QString &b) {
  const QStorageInfo first(a), second(b);
  return first.isValid() && second.isValid() && first.device() == second.device();
}

// The program's tables and the DBVersion row, read through a read-only connection
// of its own. Empty text when they are there; the version goes to dbVersion.
QString readProgramTables(const QString &databasePath, QString *dbVersion, bool *isDatabase) {
  QString problem;
  *isDatabase = true;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kCheckConnection));
    db.setDatabaseName(databasePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
      *isDatabase = false;
      problem = QStringLiteral("Cannot open the database");
    } else {
      QSqlQuery tables(db);
      // SQLite opens a file without reading its content, so a file that is no database may only
      // show itself at this first query.
      if (!tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        *isDatabase = false;
        problem = QStringLiteral("Not a database");
      } else {
        QStringList names;
        while (tables.next())
          names << tables.value(0).toString();
        // The loop does not stop at the first gap: with both Setting and Factor missing, the text
        // names Factor, the later one.
        for (const char *wanted : {"Setting", "Users", "Factor"})
          if (!names.contains(QLatin1String(wanted)))
            problem = QStringLiteral("The database has no table %1").arg(QLatin1String(wanted));
        if (problem.isEmpty()) {
          QSqlQuery version(db);
          version.prepare(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = ?"));
          version.addBindValue(QStringLiteral("DBVersion"));
          if (!version.exec() || !version.next())
            problem = QStringLiteral("The database has no DBVersion setting");
          else
            *dbVersion = version.value(0).toString();
        }
      }
      db.close();
    }
  }
  // Qt wants every QSqlDatabase and QSqlQuery of a connection gone before it is removed; the block
  // above exists to end their lives first.
  QSqlDatabase::removeDatabase(QLatin1String(kCheckConnection));
  return problem;
}

// The length is given because the header's 16th byte is the zero after the 15 visible characters;
// without it the array would stop at 15 and match no database.
const QByteArray kSqliteHeader("SQLite format 3\0", 16);

// A file that cannot be opened, or is shorter than 16 bytes, compares as different and gives
// false.
bool hasSqliteHeader(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(16) == kSqliteHeader;
}

} // namespace

// Judges the name alone: "a.ZIP" passes, "a.zip.part-1" does not. Whether the content is an
// archive shows when it is opened.
bool IsZipName(const QString &path) {
  return QFileInfo(path).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
}

// For example, "Shop.zip" at 14:05:09 gives "Shop_140509".
QString WorkingFolderName(const QString &archivePath, const QTime &time) {
  const QFileInfo info(archivePath);
  QString base = info.fileName();
  const QString extension = QLatin1Char('.') + info.suffix();
  if (!info.suffix().isEmpty())
    base.remove(extension, Qt::CaseInsensitive);
  return base + QLatin1Char('_') + time.toString(QStringLiteral("HHmmss"));
}

// Unpacks nothing. The candidate is reset first, so nothing of an earlier archive remains in it,
// and after a failure it holds what was learned up to that point.
Result Inspect(const QString &archivePath, Candidate *candidate) {
  *candidate = Candidate();
  candidate->archivePath = archivePath;
  if (!IsZipName(archivePath))
    return failure(Failure::NotZip, QStringLiteral("%1 is not a .zip archive").arg(archivePath));
  candidate->archiveSize = QFileInfo(archivePath).size();
  SafeExtract::Archive archive;
  const SafeExtract::Result opened = archive.open(archivePath);
  if (!opened.ok())
    return failure(Failure::Unsafe, opened.text);
  // Only the root entry counts: a database in a sub-folder is not this program's backup.
  const SafeExtract::Entry *entry = archive.find(QLatin1String(Backup::kDatabaseEntry));
  // When an archive has both entries, the database file wins and the dump is not looked for.
  if (!entry || entry->directory) {
    // A server shop's archive holds the server's snapshot instead.
    entry = archive.find(QLatin1String(Backup::kServerDumpEntry));
    if (!entry || entry->directory)
      return failure(Failure::Missing, QStringLiteral("No %1 at the root of %2")
                                           .arg(QLatin1String(Backup::kDatabaseEntry), archivePath));
    candidate->serverDump = true;
  }
  candidate->inflatedSize = entry->size;
  candidate->taken = entry->modified;
  return {};
}

// Gives -1 when the volume is unknown; the callers test for that, so unknown space counts as too
// little.
qint64 FreeSpace(const QString &folder) {
  const QStorageInfo storage(folder);
  return storage.isValid() ? storage.bytesAvailable() : -1;
}

// The free space must exceed size plus reserve: with 100 MB to unpack and a reserve of 10 MB,
// exactly 110 MB free is refused.
bool RoomToExtract(const Candidate &candidate, const QString &workFolder) {
  const qint64 free = FreeSpace(workFolder);
  return free >= 0 && free > candidate.inflatedSize + SafeExtract::ReserveFor(candidate.inflatedSize);
}

// Concerns the second copy Apply() makes when the working folder and the database are on different
// disks; the database's disk then needs the full size and a reserve of its own.
bool RoomToPlace(const Candidate &candidate, const QString &workFolder, const QString &programFolder) {
  if (candidate.serverDump)
    return true; // the server holds the restored tables
  const QString dbFolder = QFileInfo(TConnectionForm::defaultDatabasePath(programFolder)).absolutePath();
  if (sameDisk(workFolder, dbFolder))
    return true; // renamed into place, no second copy
  const qint64 free = FreeSpace(dbFolder);
  return free >= 0 && free > candidate.inflatedSize + SafeExtract::ReserveFor(candidate.inflatedSize);
}

// Runs from the cheapest check to the dearest: 16 header bytes, the integrity check, the program's
// tables, then the schema. The order also matters for the data, since the schema comparison needs
// the version that readProgramTables() puts into dbVersion.
Result CheckCandidate(const QString &databasePath, QString *dbVersion) {
  if (!hasSqliteHeader(databasePath))
    return failure(Failure::NotDatabase, QStringLiteral("%1 is not an SQLite database").arg(databasePath));
  QString error;
  if (!Snapshot::CheckIntegrity(databasePath, &error))
    return failure(Failure::Corrupt, error);
  bool isDatabase = true;
  // isDatabase separates two refusals: a file that cannot be opened or queried is NotDatabase, a
  // readable one without the program's tables or version is Foreign.
  const QString problem = readProgramTables(databasePath, dbVersion, &isDatabase);
  if (!problem.isEmpty())
    return failure(isDatabase ? Failure::Foreign : Failure::NotDatabase, problem);
  // Only what the program's own schema holds for that version: an added trigger
  // or view would run with the program's rights on the next write.
  const QString foreign = ProgramSchema::FirstForeignObject(databasePath, dbVersion->toDouble(), &error);
  if (!foreign.isEmpty()) {
    Result refused = failure(Failure::Foreign,
                             QStringLiteral("The database holds %1, which is not part of the program's schema").arg(foreign));
    refused.object = foreign;
    return refused;
  }
  // An error text without a named object is refused too, so a database that could not be compared
  // is not let through.
  if (!error.isEmpty())
    return failure(Failure::NotDatabase, error);
  return {};
}

// Needs a candidate filled by Inspect(), whose serverDump picks the entry and the checks.
// extractedPath is set only after they have all passed; a file that fails a content check is
// deleted, so Apply() gets no path to it.
Result Extract(Candidate *candidate, const QString &workFolder, const SafeExtract::Limits &limits) {
  SafeExtract::Archive archive;
  const SafeExtract::Result opened = archive.open(candidate->archivePath);
  if (!opened.ok())
    return failure(Failure::Unsafe, opened.text);
  const QString entry = QLatin1String(candidate->serverDump ? Backup::kServerDumpEntry : Backup::kDatabaseEntry);
  const QString target = QDir(workFolder).filePath(entry);
  SafeExtract::Limits checked = limits;
  // Not a database is seen on the first bytes, before a large entry is inflated.
  checked.requiredStart = candidate->serverDump ? QByteArray(ServerDatabase::kDumpStart) : kSqliteHeader;
  checked.archivePermissions = false;
  const SafeExtract::Result extracted = archive.extract(entry, target, checked);
  if (!extracted.ok()) {
    // Going over the limits is told as lack of space and wrong first bytes as not a database;
    // whatever is not listed here falls under Unsafe.
    switch (extracted.error) {
    case SafeExtract::Error::Missing:
      return failure(Failure::Missing, extracted.text);
    case SafeExtract::Error::TooLarge:
      return failure(Failure::NoSpace, extracted.text);
    case SafeExtract::Error::Content:
      return failure(Failure::NotDatabase, extracted.text);
    default:
      return failure(Failure::Unsafe, extracted.text);
    }
  }
  if (candidate->serverDump) {
    Result checkedDump;
    // The first failing check decides the answer. The version is assigned inside the chain, so the
    // candidate already has it when the statement check refuses the dump.
    if (!ServerDatabase::DumpComplete(target))
      checkedDump = failure(Failure::Corrupt, QStringLiteral("The archive's server snapshot is cut short"));
    else if ((candidate->dbVersion = ServerDatabase::DumpVersion(target)).isEmpty())
      checkedDump = failure(Failure::Foreign, QStringLiteral("The server snapshot has no DBVersion setting"));
    else if (QString shown, refused = ServerDump::FirstRefused(target, &shown); !refused.isEmpty()) {
      // Only statements a backup of ours holds are ever run on the server.
      checkedDump = failure(Failure::Foreign, refused);
      checkedDump.object = shown;
    }
    if (!checkedDump.ok()) {
      QFile::remove(target);
      return checkedDump;
    }
    candidate->extractedPath = target;
    return {};
  }
  const Result candidateChecked = CheckCandidate(target, &candidate->dbVersion);
  if (!candidateChecked.ok()) {
    QFile::remove(target);
    return candidateChecked;
  }
  candidate->extractedPath = target;
  return {};
}

// The two flags must agree: a server shop takes only a server dump and a shop on its own file only
// a database file. Run() asks before unpacking, and Apply() asks again because it can be called
// without Run().
Result SuitsShop(const Candidate &candidate, const QString &programFolder) {
  bool server = false;
  try {
    server = ConnectionFile::read(programFolder).engine == DbEngine::PostgreSQL;
  } catch (const ZvError &e) {
    return failure(Failure::Server, e.message());
  }
  if (server == candidate.serverDump)
    return {};
  return failure(Failure::OtherEngine, server ? QStringLiteral("This shop is on a server: the archive holds no server snapshot")
                                              : QStringLiteral("The archive is a server database's snapshot"));
}

// Asks the open connection first, then the server, then the database file. A failure gives an
// empty text, which in Run() differs from any version an archive states, so the restore is refused
// unless other versions are allowed.
QString CurrentVersion(const QString &programFolder) {
  try {
    if (TConnectionForm::isOpen())
      return TLib::ReadSetting(QStringLiteral("DBVersion"));
    const ConnectionSettings settings = ConnectionFile::read(programFolder);
    if (settings.engine == DbEngine::PostgreSQL) {
      ServerDatabase::Link link(settings.server);
      return link.scalar(QStringLiteral("SELECT SettingValue FROM %1.Setting WHERE SettingName = 'DBVersion'")
                             .arg(QLatin1String(ServerDatabase::kSchema)));
    }
  } catch (const ZvError &) {
    return {};
  }
  QString version;
  bool isDatabase = true;
  // The problem text is dropped: without a readable file or a DBVersion row the version simply
  // stays empty.
  readProgramTables(TConnectionForm::defaultDatabasePath(programFolder), &version, &isDatabase);
  return version;
}

QString WorkArea(const QString &programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("RestoreWork"));
}

// A fixed name beside the database, so that Apply(), FinishInterrupted() and
// FolderRecovery::Pending() all mean the same file.
QString JournalPath(const QString &programFolder) {
  return QFileInfo(TConnectionForm::defaultDatabasePath(programFolder)).absoluteDir().filePath(
      QStringLiteral("Restore.journal"));
}

// The journal is settled before the sweep: until then an aside file may be the only copy of the
// old database. When the recovery fails, nothing is deleted.
bool FinishInterrupted(const QString &programFolder, QString *errorText) {
  if (!AtomicReplace::Replacement::Recover(JournalPath(programFolder), errorText))
    return false;
  // What a stopped restore leaves: its copies beside the database, its working folder.
  const QString target = TConnectionForm::defaultDatabasePath(programFolder);
  const QDir db = QFileInfo(target).absoluteDir();
  const QString name = QFileInfo(target).fileName();
  for (const QString &leftover :
       db.entryList({name + QStringLiteral(".incoming-*"), name + QStringLiteral(".aside-*"),
                     name + QStringLiteral("-journal.aside-*"), name + QStringLiteral("-wal.aside-*"),
                     name + QStringLiteral("-shm.aside-*"), QStringLiteral("Restore.journal.part-*")},
                    QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(db.filePath(leftover));
  const QFileInfo work(WorkArea(programFolder));
  // Asked before isDir(), which follows links: for a link only the link goes, and the folder it
  // points to keeps its content.
  if (work.isSymLink())
    QFile::remove(work.filePath());
  else if (work.isDir())
    QDir(work.filePath()).removeRecursively();
  return true;
}

namespace {

// The switch on the server; SQLConn and the listener are let go for it and
// taken again after it, on whichever database is then the shop's.
Result applyOnServer(const Candidate &candidate, const QString &programFolder, QString *keptSchema,
                     const LongPart &longPart) {
  // Read before anything is stopped, so a failure here leaves the connection and the listener
  // running.
  ServerAddress address;
  try {
    address = TConnectionForm::withRunPassword(ConnectionFile::read(programFolder).server);
  } catch (const ZvError &e) {
    return failure(Failure::Server, e.message());
  }
  // Both states are noted before the stop, so that only what was running is started again at the
  // end.
  const bool wasOpen = TConnectionForm::isOpen();
  ServerChanges *listener = ServerChanges::instance();
  const bool wasListening = listener->listening();
  listener->stop();
  TConnectionForm::close();

  // 23 characters of prefix and 15 of time make 38, within PostgreSQL's limit of 63 bytes for a
  // name; lower case and digits need no quoting.
  const QString keptAs = QStringLiteral("pelarin_before_restore_") +
                         Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
  QString text, foreign;
  ServerDatabase::SwitchResult switched = ServerDatabase::SwitchResult::Failed;
  // Writes its results into the locals above, so longPart must not return before the part has
  // ended. If the part is not run at all, the outcome stays Failed.
  const auto part = [&](const PartProgress &progress) {
    switched = ServerDatabase::RestoreDump(address, candidate.extractedPath, keptAs, &text, progress, &foreign);
  };
  if (longPart)
    longPart(part);
  else
    part(PartProgress());

  Result result;
  // The name of the kept schema goes out only on Done. Results not listed, Failed among them,
  // become Failure::Server.
  switch (switched) {
  case ServerDatabase::SwitchResult::Done:
    if (keptSchema)
      *keptSchema = keptAs;
    break;
  case ServerDatabase::SwitchResult::InUse:
    result = failure(Failure::InUse, text);
    break;
  case ServerDatabase::SwitchResult::Foreign:
    result = failure(Failure::Foreign, text);
    result.object = foreign;
    break;
  default:
    result = failure(Failure::Server, text);
    break;
  }
  // Done after a failed switch as well, with the address that already carries this run's password.
  if (wasOpen) {
    try {
      TConnectionForm::openServer(address);
    } catch (const ZvError &) {
      // A restored database this program cannot open (a newer DBVersion) stands
      // all the same: the next start says why; the program ends after a restore.
    }
  }
  // The listener starts only when the connection could be opened again.
  if (wasListening && TConnectionForm::isOpen())
    listener->start(address);
  return result;
}

} // namespace

// For a database file the order is: close, safety backup, new file beside the old one, switch,
// trial opening, commit. A failure before the commit tries to bring back the old database and its
// connection. safetyArchive receives the path of the safety backup, or for a server dump the name
// of the schema kept there.
Result Apply(const Candidate &candidate, const QString &programFolder, QString *safetyArchive,
             const LongPart &longPart) {
  const Result suits = SuitsShop(candidate, programFolder);
  if (!suits.ok())
    return suits;
  if (candidate.serverDump)
    return applyOnServer(candidate, programFolder, safetyArchive, longPart);
  const QString target = TConnectionForm::defaultDatabasePath(programFolder);
  const bool wasOpen = TConnectionForm::isOpen();
  auto reopenOld = [&] {
    if (!wasOpen)
      return;
    try {
      TConnectionForm::open(target);
    } catch (const ZvError &) {
      // Reported with the failure; the file itself is back in place.
    }
  };

  // Nothing of this process writes from here on; the safety backup copies that state.
  TConnectionForm::close();
  // Without a database there is nothing to save: the backup is skipped and safetyArchive stays
  // untouched.
  if (QFileInfo::exists(target)) {
    Backup::Options options;
    options.checkIntegrity = false; // a damaged database is exactly what may be replaced
    options.nameSuffix = QStringLiteral("_BeforeRestore");
    // No target folder is set, so this copy goes to the program's BackUp folder even when the user
    // chose another one for backups. If it fails, the restore ends before the old file is touched.
    const Backup::Result safety = Backup::MakeDatabaseBackup(programFolder, options);
    if (!safety.ok()) {
      reopenOld();
      return failure(Failure::SafetyBackup, safety.errorText);
    }
    if (safetyArchive)
      *safetyArchive = safety.archivePath;
  }

  // The new file goes beside the old one first (renamed when on the same disk), in
  // the program's own file mode whatever the archive stated.
  const QString incoming = AtomicReplace::BesidePath(target, QStringLiteral("incoming"));
  // If the rename fails a plain copy is tried; the extracted file then stays in the working
  // folder, which Run() removes.
  bool staged = QFile::rename(candidate.extractedPath, incoming);
  if (!staged)
    staged = QFile::copy(candidate.extractedPath, incoming);
  if (!staged || !QFile::setPermissions(incoming, SafeExtract::NewFilePermissions())) {
    // A copy that broke off may have left part of the file here.
    QFile::remove(incoming);
    reopenOld();
    return failure(Failure::Replace, QStringLiteral("Cannot place the restored database beside %1").arg(target));
  }

  // A journal, wal or shm file of the old database moves aside with it: SQLite
  // would otherwise roll it into the restored file. The replacement's own journal
  // lets the next start finish a restore that was stopped here.
  AtomicReplace::Replacement replacement(target, {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                                  QStringLiteral("-shm")},
                                         JournalPath(programFolder));
  QString error;
  if (!replacement.replace(incoming, &error)) {
    QFile::remove(incoming);
    reopenOld();
    return failure(Failure::Replace, error);
  }
  // The restored database must open through the program's own connection and be read.
  try {
    TConnectionForm::open(target);
    if (!TLib::ScalarQuery(QStringLiteral("SELECT SettingValue FROM Setting WHERE SettingName = ?"),
                           {QStringLiteral("DBVersion")})
             .isValid())
      throw ZvError(ZvErrorClass::Database, QStringLiteral("The restored database has no DBVersion"));
  } catch (const ZvError &opened) {
    // The trial connection must let go of the file before the rollback moves it; Windows, for one,
    // does not rename a file held open.
    TConnectionForm::close();
    QString rollbackError;
    // When the rollback fails too, the message names the paths of the old files, so the database
    // can still be found by hand.
    if (!replacement.rollback(&rollbackError))
      error = QStringLiteral("%1; the old database is kept at %2 (%3)")
                  .arg(opened.message(), replacement.asidePaths().join(QStringLiteral(", ")), rollbackError);
    else
      error = opened.message();
    reopenOld();
    return failure(Failure::Replace, error);
  }
  // Comes only after the restored database was opened and its version read, because a rollback
  // needs the old files until then.
  replacement.commit();
  // Leaves the connection as it was found: the restored database stays open only if one was open
  // before.
  if (!wasOpen)
    TConnectionForm::close();
  return {};
}

// Each step runs only while the result is still ok, with the checks that need no unpacking first.
// The candidate is handed out on failure too, so the caller can tell what the archive held.
Result Run(const QString &archivePath, const QString &programFolder, const RunOptions &options,
           Candidate *candidateOut, QString *safetyArchive) {
  Candidate candidate;
  Result result = Inspect(archivePath, &candidate);
  if (result.ok())
    result = SuitsShop(candidate, programFolder);
  const QString parent = WorkArea(programFolder);
  if (result.ok() && !QDir().mkpath(parent))
    result = failure(Failure::WorkingFolder, QStringLiteral("Cannot create the working folder %1").arg(parent));
  if (result.ok() && !RoomToExtract(candidate, parent))
    result = failure(Failure::NoSpace, QStringLiteral("Not enough free space in %1: %2")
                                           .arg(parent, SafeExtract::RoomText(SafeExtract::RoomFor(parent, candidate.inflatedSize))));
  if (result.ok() && !RoomToPlace(candidate, parent, programFolder))
    result = failure(Failure::NoSpace, QStringLiteral("Not enough free space for the database"));
  if (!result.ok()) {
    if (candidateOut)
      *candidateOut = candidate;
    return result;
  }
  const QString work = QDir(parent).filePath(WorkingFolderName(archivePath, Clock::now().time()));
  // mkpath() also succeeds on a folder that exists, so the emptiness test is what refuses one
  // still holding files, such as that of a run on the same archive in the same second.
  if (!QDir().mkpath(work) || !QDir(work).isEmpty()) {
    result = failure(Failure::WorkingFolder, QStringLiteral("Cannot create the working folder %1").arg(work));
  } else {
    result = Extract(&candidate, work, options.limits);
    if (result.ok() && !options.allowOtherVersion) {
      const QString current = CurrentVersion(programFolder);
      // Compared as text, not as numbers: "5.1" and "5.10" count as different versions.
      if (candidate.dbVersion != current)
        result = failure(Failure::OtherVersion, QStringLiteral("The archive holds database version %1, this "
                                                               "installation has %2")
                                                    .arg(candidate.dbVersion, current));
    }
    if (result.ok())
      result = Apply(candidate, programFolder, safetyArchive);
    QDir(work).removeRecursively();
    // rmdir() removes only an empty folder, so the work area stays while another run has its
    // folder in it.
    QDir().rmdir(parent);
  }
  if (candidateOut)
    *candidateOut = candidate;
  return result;
}

} // namespace Restore
