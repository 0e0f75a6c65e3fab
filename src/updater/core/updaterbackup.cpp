/*
 * Backs up the installation ahead of an update and tells the caller whether to go on. Run measures
 * a folder to choose between BackUpDB and BackUpFull, which both start with archiveDatabase.
 * Contents are gathered in a temporary folder inside BackUp, packed by UpdatePack::PackFolder, and
 * the archive's path is added to the Result. Errors travel in errorText and end up in the log
 * lines. If the backup fails, the answer to a question decides.
 */
#include "updater/core/updaterbackup.h"

#include "common/atomicreplace.h"
#include "common/calendar.h"
#include "common/connectionsettings.h"
#include "common/serverdatabase.h"
#include "common/snapshot.h"
#include "common/zverror.h"
#include "maintenance/core/updatestart.h"
#include "updater/core/updatepack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace UpdaterBackup {

namespace {

QString backupFolder(const Context &context) { return QDir(context.root).filePath(QStringLiteral("BackUp")); }

// A name not taken yet in the folder: <prefix><stamp>[_n].zip. Archives of
// earlier runs are never replaced.
QString freeArchivePath(const QDir &folder, const QString &prefix, const QString &stamp) {
  return AtomicReplace::UnusedName(folder.filePath(prefix + stamp + QStringLiteral(".zip")));
}

// A fresh working folder inside the backup folder, removed when it goes.
std::unique_ptr<QTemporaryDir> workingFolder(const Context &context, QString *errorText) {
  const QString folder = backupFolder(context);
  if (!QDir().mkpath(folder)) {
    *errorText = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder));
    return nullptr;
  }
  // The folder lives as long as the returned pointer, so a caller must hold it until PackFolder
  // has returned.
  auto working = std::make_unique<QTemporaryDir>(QDir(folder).filePath(QStringLiteral(".novarel-XXXXXX")));
  if (!working->isValid()) {
    *errorText = working->errorString();
    return nullptr;
  }
  return working;
}

// Copies one level and calls itself for subfolders. QFile::copy does not overwrite, so the target
// should be fresh. On failure the partial copy stays and goes away with the caller's working
// folder.
bool copyTree(const QString &from, const QString &to, QString *errorText) {
  if (!QDir().mkpath(to)) {
    *errorText = QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(to));
    return false;
  }
  QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    const QString target = QDir(to).filePath(info.fileName());
    // Tested before isDir, which follows links and would make the copy descend into a linked
    // folder.
    if (info.isSymLink())
      continue; // a link may lead anywhere; it is not part of the installation
    if (info.isDir()) {
      if (!copyTree(info.filePath(), target, errorText))
        return false;
    } else if (!QFile::copy(info.filePath(), target)) {
      *errorText = QStringLiteral("Cannot copy %1").arg(QDir::toNativeSeparators(info.filePath()));
      return false;
    }
  }
  return true;
}

bool archiveDatabase(const Context &context, Result *result) {
  std::unique_ptr<QTemporaryDir> working = workingFolder(context, &result->errorText);
  if (!working)
    return false;
  // A shop on a server: the snapshot of its server database (as the program's backups take it).
  ConnectionSettings connection;
  // An unreadable connection file throws; it is turned into an ordinary failure here, so BackUpDB
  // and BackUpFull can log it like the others.
  try {
    connection = ConnectionFile::read(context.root);
  } catch (const ZvError &e) {
    result->errorText = e.message();
    return false;
  }
  if (connection.engine == DbEngine::PostgreSQL) {
    const QString dump = QDir(working->path()).filePath(context.dbName + QStringLiteral(".sql"));
    if (!ServerDatabase::Dump(connection.server, dump, &result->errorText))
      return false;
  } else {
    const QString copy = QDir(working->path()).filePath(context.dbName + QStringLiteral(".db"));
    // Applies only without a server: with PostgreSQL, dbPath is not looked at.
    if (!QFileInfo(context.dbPath).isFile()) {
      result->errorText = QStringLiteral("The database %1 does not exist").arg(QDir::toNativeSeparators(context.dbPath));
      return false;
    }
    if (!Snapshot::Take(context.dbPath, copy, &result->errorText))
      return false;
  }
  // The archive goes beside the working folder, not into it, so it cannot end up packing itself.
  const QString archive = freeArchivePath(QDir(backupFolder(context)), QStringLiteral("DatabaseBackup_"), Stamp(context));
  if (!UpdatePack::PackFolder(working->path(), archive, &result->errorText))
    return false;
  result->archives << archive;
  return true;
}

} // namespace

// Adds up file sizes recursively, skipping links. Subfolders whose name starts with a dot are left
// out with all they hold, while files with such names count. A missing folder gives 0.
qint64 FolderBytes(const QString &folder) {
  const QFileInfo info(folder);
  if (!info.isDir())
    return 0;
  qint64 total = 0;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    const QFileInfo entry(it.next());
    if (entry.isSymLink())
      continue;
    if (entry.isDir()) {
      if (!entry.fileName().startsWith(QLatin1Char('.')))
        total += FolderBytes(entry.filePath());
    } else {
      total += entry.size();
    }
  }
  return total;
}

// Rounds to the nearest MiB, with exact halves going to the even number: 1.5 MiB has whole 1 and
// becomes 2, while 2.5 MiB has whole 2 and stays 2. Meant for sizes of zero or more.
qint64 RoundedMiB(qint64 bytes) {
  const qint64 mib = 1048576;
  qint64 whole = bytes / mib;
  const qint64 rest = bytes % mib;
  if (rest * 2 > mib || (rest * 2 == mib && whole % 2 == 1))
    ++whole;
  return whole;
}

// The limit applies after rounding: 99.5 MiB (104333312 bytes) is a tie on the odd 99, becomes 100
// and means database only; one byte less gives 99 and a full backup.
bool DatabaseOnly(const QString &filesFolder) { return RoundedMiB(FolderBytes(filesFolder)) >= 100; }

// Cuts the date at fixed positions, dropping characters 4 and 7, so it relies on a layout like
// 1403/05/17. With dbName Pelarin at 14:30:09 that gives Pelarin_1403_05_17_143009. The time comes
// from the context, not the clock, so both archives of a full backup carry the same stamp.
QString Stamp(const Context &context) {
  const QString solar = TLib::ZvMiladyToShamsiStr(context.now);
  return context.dbName + QLatin1Char('_') + solar.mid(0, 4) + QLatin1Char('_') + solar.mid(5, 2) + QLatin1Char('_') +
         solar.mid(8, 2) + QLatin1Char('_') + context.now.time().toString(QStringLiteral("HHmmss"));
}

QString QuestionText() {
  return QStringLiteral("پشتیبان‌گیری از نرم‌افزار انجام نشد آیا فرایند بروزرسانی را ادامه می‌دهید؟");
}

Result BackUpDB(const Context &context) {
  Result result;
  if (archiveDatabase(context, &result)) {
    result.ok = true;
    result.log << QStringLiteral("پشتیبان‌گیری از پایگاه داده با موفقیت انجام شد");
  } else {
    result.log << QStringLiteral("خطا در گرفتن فایل پشتیبان از پایگاه داده") << result.errorText;
  }
  return result;
}

// Makes two archives, the database first and then the files with the main program. If the second
// part fails, ok stays false but the database archive remains on disk and in result.archives.
Result BackUpFull(const Context &context) {
  Result result;
  // Returns a copy of the result, so errorText must be set before this is called.
  auto failed = [&] {
    result.log << QStringLiteral("خطا در گرفتن فایل پشتیبان کامل") << result.errorText;
    return result;
  };
  if (!archiveDatabase(context, &result))
    return failed();
  // A second, empty folder: the one used for the database is already gone, so the full archive
  // holds no copy of the database.
  std::unique_ptr<QTemporaryDir> working = workingFolder(context, &result.errorText);
  if (!working)
    return failed();
  const QDir root(context.root);
  // A missing Files folder is passed over, whereas a missing program file below fails the backup.
  if (QFileInfo(root.filePath(QStringLiteral("Files"))).isDir() &&
      !copyTree(root.filePath(QStringLiteral("Files")), QDir(working->path()).filePath(QStringLiteral("Files")),
                &result.errorText))
    return failed();
  const QString program = context.dbName + QLatin1String(UpdateStart::kProgramSuffix);
  if (!QFile::copy(root.filePath(program), QDir(working->path()).filePath(program))) {
    result.errorText = QStringLiteral("Cannot copy %1").arg(QDir::toNativeSeparators(root.filePath(program)));
    return failed();
  }
  const QString archive = freeArchivePath(QDir(backupFolder(context)), QStringLiteral("FullBackup_"), Stamp(context));
  if (!UpdatePack::PackFolder(working->path(), archive, &result.errorText))
    return failed();
  result.archives << archive;
  result.ok = true;
  result.log << QStringLiteral("پشتیبان‌گیری کامل با موفقیت انجام شد");
  return result;
}

// filesFolder only decides the kind of backup; what gets copied is always Files below
// context.root. The log lines come before the question, so the reason is reported first. log must
// be callable, but ask may be empty, and a failed backup then returns false.
bool Run(const Context &context, const QString &filesFolder, const std::function<void(const QString &)> &log,
         const std::function<bool(const QString &)> &ask) {
  const Result result = DatabaseOnly(filesFolder) ? BackUpDB(context) : BackUpFull(context);
  for (const QString &line : result.log)
    log(line);
  if (result.ok)
    return true;
  return ask && ask(QuestionText());
}

} // namespace UpdaterBackup
