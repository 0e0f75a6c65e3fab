#include "maintenance/core/backup.h"

#include "common/appvalues.h"
#include "common/clock.h"
#include "common/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace {

const char *const kMaker = "Zerovan";
const char *const kProgram = "Pelarin";
const char *const kDatabaseFile = "Pelarin.db";

QString zipErrorText(zip_error_t *error) {
  return QString::fromUtf8(zip_error_strerror(error));
}

// Packs one file as the single root entry of a new archive at archivePath.
bool packFile(const QString &filePath, const QString &entryName, const QString &archivePath,
              QString *errorText) {
  int code = 0;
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
  zip_int64_t index = -1;
  if (source) {
    index =
        zip_file_add(archive, entryName.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0)
      zip_source_free(source);
  }
  // Level 1: the fastest Deflate; the default level is many times slower on a large file.
  if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
    *errorText = QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    return false;
  }
  if (zip_close(archive) < 0) {
    *errorText = QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    return false;
  }
  return true;
}

} // namespace

namespace Backup {

QString backupFolder(const QString &programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("BackUp"));
}

QString stamp(const QString &solarDate, const QTime &time) {
  return QLatin1String(kMaker) + QLatin1Char('_') + QLatin1String(kProgram) + QLatin1Char('_') +
         solarDate.mid(0, 4) + QLatin1Char('_') + solarDate.mid(5, 2) + QLatin1Char('_') +
         solarDate.mid(8, 2) + QLatin1Char('_') + time.toString(QStringLiteral("HHmmss"));
}

QString archiveFileName(const QString &stamp) {
  return QStringLiteral("DatabaseBackup_") + stamp + QStringLiteral(".zip");
}

Result MakeDatabaseBackup(const QString &programFolder) {
  Result result;
  const QString folder = backupFolder(programFolder);
  if (!QDir().mkpath(folder)) {
    result.outcome = Outcome::ArchiveFailed;
    result.errorText = QStringLiteral("Cannot create the folder ") + QDir::toNativeSeparators(folder);
    return result;
  }
  const QString name = stamp(TodayDate, Clock::now().time());
  const QString workingFolder = QDir(folder).filePath(name);
  const QString archivePath = QDir(folder).filePath(archiveFileName(name));
  const QString partPath = archivePath + QStringLiteral(".part");

  QDir().mkpath(workingFolder);
  const QString database = TConnectionForm::defaultDatabasePath(programFolder);
  const QString copy = QDir(workingFolder).filePath(QLatin1String(kDatabaseFile));
  QString errorText;
  QFile::remove(copy); // overwrite a leftover copy
  if (!QFileInfo::exists(database)) {
    result.outcome = Outcome::DatabaseMissing;
    result.errorText = QStringLiteral("No database file at ") + QDir::toNativeSeparators(database);
  } else if (!QFile::copy(database, copy)) {
    result.outcome = Outcome::CopyFailed;
    result.errorText = QStringLiteral("Cannot copy ") + QDir::toNativeSeparators(database);
  } else if (!packFile(copy, QLatin1String(kDatabaseFile), partPath, &errorText)) {
    result.outcome = Outcome::ArchiveFailed;
    result.errorText = errorText;
  } else {
    // The finished archive takes its name only now; a backup of the same second is replaced.
    QFile::remove(archivePath);
    if (QFile::rename(partPath, archivePath)) {
      result.outcome = Outcome::Done;
      result.archivePath = archivePath;
    } else {
      result.outcome = Outcome::ArchiveFailed;
      result.errorText = QStringLiteral("Cannot rename ") + QDir::toNativeSeparators(partPath);
    }
  }
  QFile::remove(partPath);
  QDir(workingFolder).removeRecursively();
  if (result.ok() && !QFileInfo::exists(archivePath))
    result.outcome = Outcome::ArchiveFailed;
  return result;
}

bool ExitBackup(const QString &programFolder) {
  try {
    return MakeDatabaseBackup(programFolder).ok();
  } catch (...) {
    return false;
  }
}

} // namespace Backup
