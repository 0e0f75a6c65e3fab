#include "maintenance/core/backup.h"

#include "common/atomicreplace.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/serverdatabase.h"
#include "common/zverror.h"
#include "common/snapshot.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>

#include <thread>
#include <zip.h>

namespace {

const char *const kMaker = "Zerovan";
const char *const kProgram = "Pelarin";

QString zipErrorText(zip_error_t *error) {
  return QString::fromUtf8(zip_error_strerror(error));
}

// Packs one file as the single root entry of a new archive at archivePath.
bool packFile(const QString &filePath, const QString &entryName, const QString &archivePath,
              QString *errorText) {
  // There is no archive handle to ask when opening fails, so libzip reports the reason through
  // this code.
  int code = 0;
  // Truncating discards the content of a file already at this path, so old entries cannot end up
  // in the new archive.
  zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    *errorText = zipErrorText(&error);
    zip_error_fini(&error);
    return false;
  }
  // Length 0: the whole file.
  zip_source_t *source = zip_source_file(archive, QFile::encodeName(filePath).constData(), 0, 0);
  // Stays negative when no source could be made, so one test below covers that failure and a
  // failed add.
  zip_int64_t index = -1;
  if (source) {
    index =
        zip_file_add(archive, entryName.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // libzip takes over the source only when the add succeeds. After a failure it is still ours to
    // free; freeing it after a success would release it twice.
    if (index < 0)
      zip_source_free(source);
  }
  // Level 1: the fastest Deflate; the default level is many times slower on a large file.
  if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
    *errorText = QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    return false;
  }
  // libzip does the reading, compressing and writing inside zip_close, so a full disk shows up
  // here and not earlier. A failed close leaves the handle allocated, hence the discard.
  if (zip_close(archive) < 0) {
    *errorText = QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    return false;
  }
  return true;
}

// A working folder of its own inside the backup folder, named by the stamp.
QString makeWorkingFolder(const QDir &folder, const QString &name) {
  // When the name is taken, name_2, name_3 and so on are tried. An empty result means that the
  // folder could not be created.
  QString candidate = name;
  for (int n = 2; folder.exists(candidate); ++n)
    candidate = name + QLatin1Char('_') + QString::number(n);
  return folder.mkdir(candidate) ? folder.filePath(candidate) : QString();
}

} // namespace

namespace Backup {

QString backupFolder(const QString &programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("BackUp"));
}

// Cuts the date at fixed positions, so month and day need two digits: 1403/05/09 at 14:30:05 gives
// Zerovan_Pelarin_1403_05_09_143005.
QString stamp(const QString &solarDate, const QTime &time) {
  return QLatin1String(kMaker) + QLatin1Char('_') + QLatin1String(kProgram) + QLatin1Char('_') +
         solarDate.mid(0, 4) + QLatin1Char('_') + solarDate.mid(5, 2) + QLatin1Char('_') +
         solarDate.mid(8, 2) + QLatin1Char('_') + time.toString(QStringLiteral("HHmmss"));
}

// Date and time come from one moment, so they cannot fall on different sides of midnight.
QString stampAt(const QDateTime &moment) {
  return stamp(TLib::ZvMiladyToShamsiStr(moment), moment.time());
}

QString archiveFileName(const QString &stamp) {
  return QStringLiteral("DatabaseBackup_") + stamp + QStringLiteral(".zip");
}

Result MakeDatabaseBackup(const QString &programFolder, const Options &options) {
  Result result;
  const QDir folder(options.targetFolder.isEmpty() ? backupFolder(programFolder) : options.targetFolder);
  if (!QDir().mkpath(folder.path())) {
    result.outcome = Outcome::ArchiveFailed;
    result.errorText = QStringLiteral("Cannot create the folder ") + QDir::toNativeSeparators(folder.path());
    return result;
  }
  // The date of this moment: a program left open past midnight names today's archive.
  const QString name = stampAt(Clock::now()) + options.nameSuffix;
  const QString archivePath = folder.filePath(archiveFileName(name));
  const QString database = TConnectionForm::defaultDatabasePath(programFolder);
  ConnectionSettings connection;
  try {
    connection = ConnectionFile::read(programFolder);
  } catch (const ZvError &e) {
    result.outcome = Outcome::CopyFailed;
    result.errorText = e.message();
    return result;
  }
  const bool server = connection.engine == DbEngine::PostgreSQL;
  if (server) // the password typed for this run
    connection.server = TConnectionForm::withRunPassword(connection.server);
  if (!server && !QFileInfo::exists(database)) {
    result.outcome = Outcome::DatabaseMissing;
    result.errorText = QStringLiteral("No database file at ") + QDir::toNativeSeparators(database);
    return result;
  }
  const QString workingFolder = makeWorkingFolder(folder, name);
  if (workingFolder.isEmpty()) {
    result.outcome = Outcome::ArchiveFailed;
    result.errorText = QStringLiteral("Cannot create a working folder in ") + QDir::toNativeSeparators(folder.path());
    return result;
  }
  const QString entry = QLatin1String(server ? kServerDumpEntry : kDatabaseEntry);
  const QString copy = QDir(workingFolder).filePath(entry);
  const QString part = AtomicReplace::BesidePath(archivePath, QStringLiteral("part"));
  QString errorText;
  // The copy is private and short-lived: it is checked and packed, never kept.
  Snapshot::Options snapshotOptions;
  snapshotOptions.checkIntegrity = false;
  snapshotOptions.durable = false;
  const bool taken = server ? ServerDatabase::Dump(connection.server, copy, &errorText)
                            : Snapshot::Take(database, copy, &errorText, snapshotOptions);
  if (!taken) {
    result.outcome = Outcome::CopyFailed;
    result.errorText = errorText;
  } else {
    // The check reads the copy while the packing reads it too: both cores work.
    bool intact = true;
    QString integrityText;
    std::thread checker;
    if (options.checkIntegrity && !server) // the dump was checked whole by Dump
      checker = std::thread([&] { intact = Snapshot::CheckIntegrity(copy, &integrityText); });
    const bool packed = packFile(copy, entry, part, &errorText);
    if (checker.joinable())
      checker.join();
    if (!intact) {
      result.outcome = Outcome::DatabaseDamaged;
      result.errorText = integrityText;
    } else if (!packed) {
      result.outcome = Outcome::ArchiveFailed;
      result.errorText = errorText;
    } else if (!AtomicReplace::SyncFile(part)) {
      result.outcome = Outcome::ArchiveFailed;
      result.errorText = QStringLiteral("Cannot flush ") + QDir::toNativeSeparators(part);
    } else {
      // The finished archive takes its name only now, and never an existing
      // archive's: a second backup of the same second gets "_2", "_3" ...
      QString placed;
      for (int attempt = 0; attempt < 100 && placed.isEmpty(); ++attempt) {
        const QString name = AtomicReplace::UnusedName(archivePath);
        if (AtomicReplace::PlaceNew(part, name, &errorText))
          placed = name;
        else if (!QFileInfo::exists(name))
          break; // not a name taken meanwhile: a real failure
      }
      if (placed.isEmpty()) {
        result.outcome = Outcome::ArchiveFailed;
        result.errorText = errorText;
      } else {
        AtomicReplace::SyncFolder(folder.path());
        result.outcome = Outcome::Done;
        result.archivePath = placed;
      }
    }
  }
  QFile::remove(part);
  QDir(workingFolder).removeRecursively();
  if (result.ok() && !QFileInfo::exists(result.archivePath))
    result.outcome = Outcome::ArchiveFailed;
  return result;
}

void RemoveLeftovers(const QString &programFolder) {
  const QDir folder(backupFolder(programFolder));
  if (!folder.exists())
    return;
  // Archives under their temporary names, and the working folders of stopped backups.
  for (const QString &part : folder.entryList({QStringLiteral("*.zip.part-*")}, QDir::Files | QDir::Hidden))
    QFile::remove(folder.filePath(part));
  static const QRegularExpression working(QStringLiteral("^%1_%2_\\d{4}_\\d{2}_\\d{2}(_\\d{6})?(_[A-Za-z]+)?(_\\d+)?$")
                                              .arg(QLatin1String(kMaker), QLatin1String(kProgram)));
  // Novarel's (updater backups) are hidden temporary folders.
  static const QRegularExpression updaterWorking(QStringLiteral("^\\.novarel-[A-Za-z0-9]{6}$"));
  for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (!working.match(name).hasMatch() && !updaterWorking.match(name).hasMatch())
      continue;
    const QFileInfo info(folder.filePath(name));
    if (info.isSymLink())
      QFile::remove(info.filePath());
    else
      QDir(info.filePath()).removeRecursively();
  }
}

// Turns an exception into false, so a failed backup cannot break off the closing of the program.
bool ExitBackup(const QString &programFolder) {
  try {
    return MakeDatabaseBackup(programFolder).ok();
  } catch (...) {
    return false;
  }
}

} // namespace Backup
