// The updater's backups before an update, in the program folder's BackUp
// folder: the database alone when the files folder is large, otherwise the
// database and, in a second archive, the files folder with the main program
// file. Archives carry the date and time in their names, so a second run of
// the same day keeps the first run's archives.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace UpdaterBackup {

struct Context {
  QString root;   // the program folder
  QString dbName; // "Pelarin": names of the archives and the main program file
  QString dbPath; // the database (a snapshot of it is archived)
  QDateTime now;  // names the archives
};

struct Result {
  bool ok = false;
  QStringList archives; // written
  QStringList log;
  QString errorText;
};

// The files of a folder and, recursively, of its sub-folders whose names do
// not begin with "." (links are not followed), in bytes; 0 for a missing folder.
qint64 FolderBytes(const QString &folder);
// Bytes in whole MiB, rounded to the nearest, halves to the even neighbour.
qint64 RoundedMiB(qint64 bytes);
// A files folder of 100 MiB or more (rounded) gets the database backup only.
bool DatabaseOnly(const QString &filesFolder);

// "<dbName>_yyyy_mm_dd_hhmmss" of the Solar date and the time of now.
QString Stamp(const Context &context);

// Snapshot of the database into DatabaseBackup_<stamp>.zip.
Result BackUpDB(const Context &context);
// BackUpDB, then FullBackup_<stamp>.zip of <root>/Files and the main program file.
Result BackUpFull(const Context &context);

// The backup step of the update: chooses by the size of filesFolder, logs
// through `log`, and after a failure asks `ask` (the question text) whether
// the update goes on; a null `ask` answers no. True: the update goes on.
bool Run(const Context &context, const QString &filesFolder, const std::function<void(const QString &)> &log,
         const std::function<bool(const QString &)> &ask);

// The question after a failed backup.
QString QuestionText();

} // namespace UpdaterBackup
