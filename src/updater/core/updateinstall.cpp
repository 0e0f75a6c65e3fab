/*
 * Installs an extracted update into the program folder so that an interrupted run can be finished
 * or undone later. Install plans the items, writes a journal, stages copies beside their targets,
 * renames them into place while the old files keep a second name, and then upgrades the database.
 * The journal's phase tells Recover what to do: staging is rolled back, placing is carried
 * forward, and committed only needs its cleanup. The upgrade comes last because files can still be
 * put back when it fails, whereas a committed database cannot follow files that are rolled back.
 * RemoveLeftovers does nothing while a journal exists, so Recover has to run before it.
 */
#include "updater/core/updateinstall.h"

#include "common/atomicreplace.h"
#include "common/connection.h"
#include "common/safeextract.h"
#include "common/zverror.h"
#include "maintenance/core/updatestart.h"
#include "updater/core/dbupgrade.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace UpdateInstall {

namespace {

// Holds the one hook of the process and returns it by reference: setFaultHook assigns through it
// and stepAllowed reads it.
std::function<bool(const QString &, const QString &)> &faultHook() {
  static std::function<bool(const QString &, const QString &)> hook;
  return hook;
}

// With no hook set, every step passes. A hook returning false makes the step fail as if the
// operation itself had failed; it is asked about "stage", "aside", "place" and "upgrade", the last
// with an empty path.
bool stepAllowed(const QString &step, const QString &path) {
  return !faultHook() || faultHook()(step, path);
}

// Both suffixes are added to the full target path, so "Files/a" is staged as "Files/a.novarel-new"
// in the same folder and reaches its place by a rename. They are not stored in the journal: after
// a change here, files left by an earlier interrupted run would no longer be found.
const char *const kStagedSuffix = ".novarel-new";
const char *const kAsideSuffix = ".novarel-old";

QString programFile(const QString &name) { return name + QLatin1String(UpdateStart::kProgramSuffix); }

struct Entry {
  Item item;
  // Whether something stood at the target before the run. It decides the way back: the old file is
  // returned when true, the new one is deleted when false.
  bool existed = false;
};

// The state of a run as kept on disk. Version and database are part of it because Recover gets
// only the root folder and must still run the same upgrade on the same database.
struct Journal {
  QString phase; // "staging", "placing", "committed"
  QString version;
  QString database; // the program database the upgrade runs on
  QList<Entry> entries;
  QStringList dirs; // folders this run created, parents first
};

QString kindName(Kind kind) {
  switch (kind) {
  case Kind::Program:
    return QStringLiteral("program");
  case Kind::Plain:
    return QStringLiteral("plain");
  case Kind::FolderFile:
    break;
  }
  return QStringLiteral("file");
}

// Inverse of kindName; a missing or unknown word reads as FolderFile instead of failing.
Kind kindOf(const QString &name) {
  if (name == QLatin1String("program"))
    return Kind::Program;
  if (name == QLatin1String("plain"))
    return Kind::Plain;
  return Kind::FolderFile;
}

// Rewrites the whole journal at each phase change. Entries and folders are stored as arrays, so
// their order survives; rollBack depends on it to remove child folders before their parents.
bool writeJournal(const QString &root, const Journal &journal, QString *errorText) {
  QJsonArray entries;
  for (const Entry &entry : journal.entries)
    entries.append(QJsonObject{{QStringLiteral("path"), entry.item.path},
                               {QStringLiteral("kind"), kindName(entry.item.kind)},
                               {QStringLiteral("existed"), entry.existed}});
  const QJsonObject object{{QStringLiteral("phase"), journal.phase},
                           {QStringLiteral("version"), journal.version},
                           {QStringLiteral("database"), journal.database},
                           {QStringLiteral("items"), entries},
                           {QStringLiteral("dirs"), QJsonArray::fromStringList(journal.dirs)}};
  const QString path = JournalPath(root);
  QDir().mkpath(QFileInfo(path).path());
  return AtomicReplace::WriteFile(path, QJsonDocument(object).toJson(), errorText);
}

// A journal names only paths below root: a damaged one must not lead outside.
bool safeRelative(const QString &path) {
  // Backslashes are refused outright because the split below only knows "/", while Windows would
  // take them as separators too.
  if (path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QLatin1Char('\\')))
    return false;
  // The split keeps empty parts, so "Files//a" and "Files/" are refused as well as "Files/../a".
  for (const QString &part : path.split(QLatin1Char('/')))
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
      return false;
  return true;
}

bool readJournal(const QString &root, Journal *journal, QString *errorText) {
  QFile file(JournalPath(root));
  if (!file.open(QIODevice::ReadOnly)) {
    *errorText = file.errorString();
    return false;
  }
  // Content that is not valid JSON gives an empty object here, not an error; its empty phase is
  // then refused by the last check.
  const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
  journal->phase = object.value(QStringLiteral("phase")).toString();
  journal->version = object.value(QStringLiteral("version")).toString();
  journal->database = object.value(QStringLiteral("database")).toString();
  if (journal->database.isEmpty())
    journal->database = TConnectionForm::defaultDatabasePath(root);
  for (const QJsonValue &value : object.value(QStringLiteral("items")).toArray()) {
    const QJsonObject item = value.toObject();
    Entry entry;
    entry.item.path = item.value(QStringLiteral("path")).toString();
    entry.item.kind = kindOf(item.value(QStringLiteral("kind")).toString());
    entry.existed = item.value(QStringLiteral("existed")).toBool();
    if (!safeRelative(entry.item.path)) {
      *errorText = QStringLiteral("The install journal names an invalid path");
      return false;
    }
    journal->entries.append(entry);
  }
  for (const QJsonValue &value : object.value(QStringLiteral("dirs")).toArray()) {
    if (!safeRelative(value.toString())) {
      *errorText = QStringLiteral("The install journal names an invalid path");
      return false;
    }
    journal->dirs.append(value.toString());
  }
  if (journal->phase != QLatin1String("staging") && journal->phase != QLatin1String("placing") &&
      journal->phase != QLatin1String("committed")) {
    *errorText = QStringLiteral("The install journal is damaged");
    return false;
  }
  return true;
}

bool exists(const QString &path) {
  // QFileInfo::exists() follows links and is false for one whose target is gone; the second test
  // counts such a link as present, so it is not mistaken for a free name.
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// The log name of an item: a program file by its name, a folder's file by its folder.
QString logName(const Item &item) {
  // For example "Files/Reports/a" is logged as "Files", which lets placeAll fold a folder's many
  // files into one line.
  if (item.kind == Kind::FolderFile)
    return item.path.section(QLatin1Char('/'), 0, 0);
  return QFileInfo(item.path).fileName();
}

QString doneLine(const Item &item) {
  return item.kind == Kind::FolderFile
             ? QStringLiteral("بروزرسانی پوشه ") + logName(item) + QStringLiteral(" با موفقیت انجام شد")
             : QStringLiteral("بروزرسانی فایل ") + logName(item) + QStringLiteral(" با موفقیت انجام شد");
}

QString failedLine(const Item &item) {
  return item.kind == Kind::FolderFile ? QStringLiteral("بروزرسانی پوشه ") + logName(item) + QStringLiteral(" انجام نشد")
                                       : QStringLiteral("بروزرسانی فایل ") + logName(item) + QStringLiteral(" انجام نشد");
}

// Source permissions are not copied as they are: the result is either 0644 or 0755. Programs
// always get the execute bits, a folder's file only when its owner could execute the source, and
// plain files do not get them.
QFileDevice::Permissions modeFor(const Item &item, const QString &source) {
  const QFileDevice::Permissions readWrite =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  const QFileDevice::Permissions execute = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
  if (item.kind == Kind::Program)
    return readWrite | execute;
  if (item.kind == Kind::FolderFile && (QFile::permissions(source) & QFileDevice::ExeOwner))
    return readWrite | execute;
  return readWrite;
}

// Copies source to the staged path and flushes it to the disk.
bool stage(const QString &source, const QString &staged, QFileDevice::Permissions mode, QString *errorText) {
  // A staged copy left by an earlier run has to go first, since NewOnly makes the open below fail
  // on an existing file.
  QFile::remove(staged);
  QFile in(source);
  QFile out(staged);
  if (!in.open(QIODevice::ReadOnly)) {
    *errorText = in.errorString();
    return false;
  }
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    *errorText = out.errorString();
    return false;
  }
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  for (;;) {
    const qint64 got = in.read(buffer.data(), buffer.size());
    // A negative count is a read error, 0 is the end of the source, and a write shorter than the
    // read counts as a failure, so no partial copy remains staged.
    if (got < 0 || (got > 0 && out.write(buffer.constData(), got) != got)) {
      *errorText = got < 0 ? in.errorString()
                   : SafeExtract::DiskFull(QFileInfo(staged).path()) ? QStringLiteral("The disk is full")
                                                                     : out.errorString();
      out.close();
      QFile::remove(staged);
      return false;
    }
    if (got == 0)
      break;
  }
  // The copy must be complete and synced before this returns true: once Install has written the
  // placing phase, staged files are put in place without another look at their content.
  const bool flushed = out.flush();
  out.close();
  if (!flushed || !QFile::setPermissions(staged, mode) || !AtomicReplace::SyncFile(staged)) {
    *errorText = SafeExtract::DiskFull(QFileInfo(staged).path())
                     ? QStringLiteral("The disk is full: cannot write %1").arg(QDir::toNativeSeparators(staged))
                     : QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(staged));
    QFile::remove(staged);
    return false;
  }
  return true;
}

// Puts everything back as the journal says it was: staged files removed,
// files moved aside returned, files that did not exist removed, created
// folders removed when empty. False when something could not be put back.
bool rollBack(const QString &root, const Journal &journal, QString *errorText) {
  const QDir dir(root);
  bool ok = true;
  for (auto it = journal.entries.crbegin(); it != journal.entries.crend(); ++it) {
    const QString target = dir.filePath(it->item.path);
    const QString staged = target + QLatin1String(kStagedSuffix);
    const QString aside = target + QLatin1String(kAsideSuffix);
    // Taken before the removal because the answer is needed below: a staged copy that is still
    // there was not renamed, so whatever stands at the target does not come from this run.
    const bool wasStaged = exists(staged);
    if (wasStaged && !QFile::remove(staged))
      ok = false;
    if (it->existed) {
      QString error;
      // One rename over the target brings the old file back; while the target is
      // still the old file (both names of one file) the rename changes nothing
      // and the second name just goes.
      if (exists(aside) && !AtomicReplace::RenameOver(aside, target, &error)) {
        ok = false;
        *errorText = error;
      }
      if (exists(aside) && exists(target) && !QFile::remove(aside))
        ok = false;
    } else if (!wasStaged && journal.phase != QLatin1String("staging") && exists(target)) {
      // Placed by this run: it was not there before.
      if (!QFile::remove(target))
        ok = false;
    }
  }
  // Going backwards removes children before parents. rmdir only takes empty folders, so one that
  // holds something else stays, and that does not count as a failure.
  for (auto it = journal.dirs.crbegin(); it != journal.dirs.crend(); ++it)
    dir.rmdir(*it);
  // The restored names are synced before the journal goes; otherwise a power cut could lose them
  // with no record left of the run.
  for (const Entry &entry : journal.entries)
    AtomicReplace::SyncFolder(QFileInfo(dir.filePath(entry.item.path)).path());
  if (ok)
    QFile::remove(JournalPath(root));
  else if (errorText->isEmpty())
    *errorText = QStringLiteral("Some replaced files could not be put back");
  return ok;
}

// Rolls back after a failure and says in the log how that went.
void rollBackAndLog(const QString &root, const Journal &journal, QStringList *log) {
  QString error;
  if (rollBack(root, journal, &error))
    *log << QStringLiteral("همه فایل‌های جایگزین‌شده به حالت قبل بازگردانده شدند");
  else
    *log << QStringLiteral("بازگرداندن فایل‌های قبلی کامل نشد") << error;
}

// Moves every staged file not yet in place into place.
bool placeAll(const QString &root, const QList<Entry> &entries, QStringList *log, QString *errorText) {
  const QDir dir(root);
  QString lastLine;
  for (const Entry &entry : entries) {
    const QString target = dir.filePath(entry.item.path);
    const QString staged = target + QLatin1String(kStagedSuffix);
    const QString aside = target + QLatin1String(kAsideSuffix);
    if (!exists(staged))
      continue; // placed before the run was stopped
    // The old file keeps a second name; the target's name always names a whole file.
    if (entry.existed && !exists(aside)) {
      // Reached only when no aside name exists yet. After a stop between the two steps the aside
      // name already stands for the old file and is left as it is.
      if (!stepAllowed(QStringLiteral("aside"), entry.item.path) ||
          !AtomicReplace::KeepOld(target, aside, errorText)) {
        // A step refused by the hook brings no text of its own, so one is supplied.
        if (errorText->isEmpty())
          *errorText = QStringLiteral("Cannot move %1 aside").arg(QDir::toNativeSeparators(target));
        *log << failedLine(entry.item) << *errorText;
        return false;
      }
    }
    // The aside name has to be on the disk before the target is replaced, or a power cut could
    // leave the new file without the old one to return to.
    AtomicReplace::SyncFolder(QFileInfo(target).path());
    if (!stepAllowed(QStringLiteral("place"), entry.item.path) ||
        !AtomicReplace::RenameOver(staged, target, errorText)) {
      if (errorText->isEmpty())
        *errorText = QStringLiteral("Cannot put %1 in place").arg(QDir::toNativeSeparators(target));
      *log << failedLine(entry.item) << *errorText;
      return false;
    }
  }
  // Success is logged only after every item is in place, so a failure halfway reports none. Equal
  // neighbouring lines are folded: three files below "Files" give one line.
  for (const Entry &entry : entries) {
    const QString line = doneLine(entry.item);
    if (line != lastLine)
      *log << line;
    lastLine = line;
  }
  for (const Entry &entry : entries)
    AtomicReplace::SyncFolder(QFileInfo(dir.filePath(entry.item.path)).path());
  return true;
}

// The old files kept aside become the old copies or go.
void keepOldCopies(const QString &root, const Journal &journal) {
  const QDir dir(root);
  for (const Entry &entry : journal.entries) {
    const QString aside = dir.filePath(entry.item.path) + QLatin1String(kAsideSuffix);
    if (!exists(aside))
      continue;
    const QString old = OldCopyPath(root, entry.item);
    QString error;
    // Runs after the database has committed, so nothing here can fail the installation. A file
    // without an old-copy path, or one that cannot be moved there, is deleted; RenameOver replaces
    // the copy kept from an earlier update.
    if (old.isEmpty() || !QDir().mkpath(QFileInfo(old).path()) || !AtomicReplace::RenameOver(aside, old, &error))
      QFile::remove(aside);
  }
}

// Runs the upgrade on the placed files and settles the outcome: success cleans up, an error rolls
// the files back. Journal and result come by value; result already carries the log of the earlier
// steps, and the upgrade's lines are added to it.
Result updateDB(const QString &root, Journal journal, Result result) {
  QString error;
  if (!stepAllowed(QStringLiteral("upgrade"), QString())) {
    result.log << QStringLiteral("خطا در اجرای اسکریپت ارتقای پایگاه داده") << QStringLiteral("Upgrade stopped");
    error = QStringLiteral("Upgrade stopped");
  } else {
    bool opened = false;
    try {
      // A connection the caller already has open is used and left open; opened marks one made
      // here, which is closed again before the files are finished or rolled back.
      if (!TConnectionForm::isOpen()) {
        TConnectionForm::create();
        TConnectionForm::open(journal.database);
        opened = true;
      }
      const DbUpgrade::Result upgrade =
          DbUpgrade::RunUpgrade(QDir(root).filePath(QStringLiteral("Update/DB.sqlite")), journal.version);
      result.log << upgrade.log;
      if (!upgrade.ok)
        error = upgrade.errorText;
    } catch (const ZvError &failure) {
      result.log << QStringLiteral("اتصال به پایگاه داده نرم‌افزار انجام نشد");
      error = failure.message();
    }
    if (opened)
      TConnectionForm::close();
  }
  if (error.isEmpty()) {
    // The database has committed: from here the new installation stands. A
    // journal that cannot be marked is finished by the next run all the same
    // (its upgrade then finds nothing pending).
    journal.phase = QStringLiteral("committed");
    QString journalError;
    // Marked before the aside files are moved or deleted, because after that a rollback would have
    // nothing to restore from.
    writeJournal(root, journal, &journalError);
    keepOldCopies(root, journal);
    QFile::remove(JournalPath(root));
    result.ok = true;
    return result;
  }
  // The transaction of the upgrade has rolled back; the files follow.
  result.errorText = error;
  rollBackAndLog(root, journal, &result.log);
  return result;
}

} // namespace

QString JournalPath(const QString &root) { return QDir(root).filePath(QStringLiteral("Download/Novarel.journal")); }

// Gives the place where a replaced file is kept, or an empty path when it is not kept. A program
// "Kestrum" goes to "old/Kestrum_old" plus the program suffix, and "Setting.ini" becomes
// "Setting_old.ini" beside the original.
QString OldCopyPath(const QString &root, const Item &item) {
  const QDir dir(root);
  const QString name = QFileInfo(item.path).fileName();
  switch (item.kind) {
  case Kind::Program: {
    const QString suffix = QLatin1String(UpdateStart::kProgramSuffix);
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size());
    return dir.filePath(QStringLiteral("old/") + base + QStringLiteral("_old") + suffix);
  }
  case Kind::Plain: {
    // Only a dot after the first character starts an extension, so ".conf" would become
    // ".conf_old" and not "_old.conf".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    return dir.filePath(QFileInfo(item.path).path() + QLatin1Char('/') + base + QStringLiteral("_old") + ext);
  }
  case Kind::FolderFile:
    // Of the folder files only reports are kept, with their path repeated below "old/"; for the
    // rest the empty path makes keepOldCopies delete the old file.
    if (item.path.startsWith(QLatin1String("Files/Reports/")))
      return dir.filePath(QStringLiteral("old/") + item.path);
    return {};
  }
  return {};
}

// Lists what the extracted update really holds; an absent program or folder is skipped without an
// error. The order of the list is the order of staging and placing, with the program named after
// the database last.
QList<Item> Plan(const Options &options) {
  const QDir extract(options.extractFolder);
  QList<Item> items;
  auto program = [&](const QString &name) {
    const QString file = programFile(name);
    if (QFileInfo(extract.filePath(file)).isFile())
      items.append({file, Kind::Program});
  };
  auto folder = [&](const QString &name) {
    const QString base = extract.filePath(name);
    if (!QFileInfo(base).isDir() || QFileInfo(base).isSymLink())
      return;
    QStringList files;
    // Links are left out, and the iterator does not follow them into other folders, so the files
    // listed lie inside the extracted folder itself.
    QDirIterator it(base, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
      files << name + QLatin1Char('/') + QDir(base).relativeFilePath(it.next());
    // The iterator promises no order; sorting makes the journal and the placing order repeatable.
    files.sort();
    for (const QString &file : files)
      items.append({file, Kind::FolderFile});
  };
  program(QStringLiteral("Kestrum"));
  // When the database is called "Novarel", the last call of program adds this file; adding it here
  // as well would give one target two entries.
  if (options.dbName != QLatin1String("Novarel"))
    program(QStringLiteral("Novarel"));
  // The archive names it "setting.ini"; the installation's file is Setting.ini.
  for (const QString &name : {QStringLiteral("setting.ini"), QStringLiteral("Setting.ini")})
    if (QFileInfo(extract.filePath(name)).isFile()) {
      items.append({QStringLiteral("Setting.ini"), Kind::Plain});
      // Where file names ignore case, both spellings find the same file; stopping at the first
      // keeps it from being listed twice.
      break;
    }
  folder(QStringLiteral("Files"));
  folder(QStringLiteral("Tools"));
  folder(QStringLiteral("Update"));
  program(options.dbName);
  return items;
}

// The checks before the journal is written change nothing on the disk, so they simply return. From
// the journal on, each failure goes through a rollback, be it in fail, after placeAll or in
// updateDB.
Result Install(const Options &options) {
  Result result;
  const QDir root(options.root);
  const QDir extract(options.extractFolder);
  Journal journal;
  journal.phase = QStringLiteral("staging");
  journal.version = options.newVersion;
  journal.database = options.dbPath.isEmpty() ? TConnectionForm::defaultDatabasePath(options.root) : options.dbPath;

  // Sources: the extracted file of each item ("Setting.ini" may be "setting.ini").
  QHash<QString, QString> sources;
  for (const Item &item : Plan(options)) {
    QString source = extract.filePath(item.path);
    // Plan lists the file as "Setting.ini" whichever spelling it found, so the lower-case name is
    // tried when that one is not there.
    if (item.kind == Kind::Plain && !QFileInfo(source).isFile())
      source = extract.filePath(item.path.toLower());
    sources.insert(item.path, source);
    const QString target = root.filePath(item.path);
    // No folder on the way to a target may be a link: it would lead the write elsewhere.
    QString walk;
    // The number of slashes is the number of folders: "Files/Reports/a" has two, so the walk
    // checks "Files" and "Files/Reports" and leaves out the file name.
    for (const QString &part : item.path.split(QLatin1Char('/')).mid(0, item.path.count(QLatin1Char('/')))) {
      walk += (walk.isEmpty() ? QString() : QStringLiteral("/")) + part;
      const QFileInfo info(root.filePath(walk));
      if (info.isSymLink() || (info.exists() && !info.isDir())) {
        result.errorText = QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(info.filePath()));
        result.log << failedLine(item) << result.errorText;
        return result;
      }
      // The walk grows from the top, so parents are noted before their children; files sharing a
      // new folder add it only once.
      if (!info.exists() && !journal.dirs.contains(walk))
        journal.dirs << walk;
    }
    if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink()) {
      result.errorText = QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(target));
      result.log << failedLine(item) << result.errorText;
      return result;
    }
    // The existence is recorded before anything is touched, as it could not be told apart later
    // from a file this run has placed.
    journal.entries.append({item, exists(target)});
  }

  // The journal stands before the first file is touched.
  if (!writeJournal(options.root, journal, &result.errorText)) {
    result.log << QStringLiteral("Cannot write the install journal") << result.errorText;
    return result;
  }
  auto fail = [&](const Item &item, const QString &error) {
    result.errorText = error;
    result.log << failedLine(item) << error;
    rollBackAndLog(options.root, journal, &result.log);
    return result;
  };
  // Parents come first, so creating one level at a time is enough. Folders are only noted for
  // planned items, so first() has an entry to name in the log.
  for (const QString &folder : journal.dirs)
    if (!root.exists(folder) && !root.mkdir(folder))
      return fail(journal.entries.first().item, QStringLiteral("Cannot create %1").arg(folder));
  for (const Entry &entry : journal.entries) {
    const QString staged = root.filePath(entry.item.path) + QLatin1String(kStagedSuffix);
    QString error;
    if (!stepAllowed(QStringLiteral("stage"), entry.item.path))
      return fail(entry.item, QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(staged)));
    if (!stage(sources.value(entry.item.path), staged, modeFor(entry.item, sources.value(entry.item.path)), &error))
      return fail(entry.item, error);
  }
  journal.phase = QStringLiteral("placing");
  QString error;
  if (!writeJournal(options.root, journal, &error)) {
    // The placing phase was not recorded and nothing has been renamed yet, so the rollback works
    // with the staging phase.
    journal.phase = QStringLiteral("staging");
    return fail(journal.entries.first().item, error);
  }
  if (!placeAll(options.root, journal.entries, &result.log, &error)) {
    result.errorText = error;
    rollBackAndLog(options.root, journal, &result.log);
    return result;
  }
  return updateDB(options.root, journal, result);
}

Result Recover(const QString &root) {
  Result result;
  if (!QFileInfo::exists(JournalPath(root))) {
    result.ok = true;
    return result;
  }
  Journal journal;
  // A journal that cannot be read or names a bad path is left where it is and no file is touched,
  // since it cannot be relied on to say what belongs to the run.
  if (!readJournal(root, &journal, &result.errorText)) {
    result.log << QStringLiteral("دفترچه نصب ناتمام قابل خواندن نیست") << result.errorText;
    return result;
  }
  result.log << QStringLiteral("ادامه نصب ناتمام قبلی");
  if (journal.phase == QLatin1String("staging")) {
    // Stopped before everything was staged: nothing was replaced yet.
    if (!rollBack(root, journal, &result.errorText)) {
      result.log << QStringLiteral("بازگرداندن فایل‌های قبلی کامل نشد") << result.errorText;
      return result;
    }
    result.log << QStringLiteral("نصب ناتمام قبلی لغو شد");
    result.ok = true;
    return result;
  }
  if (journal.phase == QLatin1String("committed")) {
    // Can be repeated after another stop: entries whose aside file has already gone are skipped.
    keepOldCopies(root, journal);
    QFile::remove(JournalPath(root));
    result.ok = true;
    return result;
  }
  QString error;
  // In the placing phase all copies were staged in full, so the run goes forward, not back. Items
  // whose staged file is gone count as placed, and the upgrade follows as in Install.
  if (!placeAll(root, journal.entries, &result.log, &error)) {
    result.errorText = error;
    rollBackAndLog(root, journal, &result.log);
    return result;
  }
  return updateDB(root, journal, result);
}

// The journal lies in the Download folder that is emptied here, and the staged and aside files are
// what a recovery works with, so all of them must stay while it exists.
void RemoveLeftovers(const QString &root) {
  if (QFileInfo::exists(JournalPath(root)))
    return; // Recover's to finish
  // The download folder is the updater's own: archives, signatures, extracted updates, journal parts.
  const QDir download(QDir(root).filePath(QStringLiteral("Download")));
  if (download.exists()) {
    for (const QFileInfo &info : download.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
      // A link to a folder is removed as a link; deleting recursively through it would empty a
      // folder that lies elsewhere.
      if (info.isDir() && !info.isSymLink())
        QDir(info.filePath()).removeRecursively();
      else
        QFile::remove(info.filePath());
    }
  }
  // Staged and kept files beside the programs. (Below the folders they only exist
  // while a journal names them, and Recover removes them; the folders are not walked
  // at every start.)
  const QDir dir(root);
  for (const QString &name : dir.entryList({QStringLiteral("*") + QLatin1String(kStagedSuffix),
                                            QStringLiteral("*") + QLatin1String(kAsideSuffix)},
                                           QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(dir.filePath(name));
}

// Passing an empty function removes the hook, after which every step is allowed again.
void setFaultHook(std::function<bool(const QString &, const QString &)> hook) { faultHook() = std::move(hook); }

} // namespace UpdateInstall
