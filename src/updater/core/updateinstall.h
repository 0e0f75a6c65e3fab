// Installing an extracted update all or nothing. Every file is first staged
// beside its target (target + ".novarel-new") and flushed; then each old target
// keeps a second name (".novarel-old", a hard link) and the staged file is
// renamed over it, so no target is ever missing; then the database is upgraded
// in one transaction. Any failure puts every replaced file back (again by one
// rename over each target). A journal in the download folder records the plan
// before the first file is touched, so that a run killed midway is finished by
// the next run of any program on the folder (Recover): before everything was
// staged it is rolled back, afterwards it is completed.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace UpdateInstall {

struct Options {
  QString root;          // the program folder
  QString extractFolder; // the extracted update
  QString dbName;        // base name of the main program file ("Pelarin")
  QString newVersion;    // version of the extracted main program file
  QString dbPath;        // the program database; empty: DB/Pelarin.db below root
};

enum class Kind { Program, Plain, FolderFile };

struct Item {
  QString path; // below root, "/" between folders
  Kind kind = Kind::FolderFile;
};

// What the extracted update replaces, in the order of the log: the program
// files Kestrum and Novarel, Setting.ini, the files of the folders Files,
// Tools and Update, the main program file. Other entries are left out.
QList<Item> Plan(const Options &options);

struct Result {
  bool ok = false;
  QStringList log;
  QString errorText;
};

// Installs the planned files and upgrades the database (SQLConn, open on the
// program database) with <root>/Update/DB.sqlite for the new version. The
// caller holds the program folder's lock. On failure everything is as before.
Result Install(const Options &options);

// <root>/Download/Novarel.journal
QString JournalPath(const QString &root);
// Finishes a run that was stopped: rolls back or completes it, the database
// upgrade included (on SQLConn, opened on the journal's database and closed
// again when it was not open). ok and an empty log when there was nothing to
// finish. Reads nothing but the journal and the files it names.
Result Recover(const QString &root);

// Removes what a stopped run left when there is no journal to finish: the
// download folder's contents and staged or kept files beside the programs. The
// caller holds the running lock.
void RemoveLeftovers(const QString &root);

// Old copies: a replaced program file N goes to <root>/old/N_old (with the
// platform's suffix), Setting.ini to Setting_old.ini beside it, and a report
// template of Files/Reports overwritten by the update to <root>/old/Files/Reports.
QString OldCopyPath(const QString &root, const Item &item);

// Tests: called before each step ("stage", "aside", "place" with the item's
// path; "upgrade" with an empty path). Returning false makes the
// step fail as a file system error would; a test that throws simulates the
// process being killed at that point.
void setFaultHook(std::function<bool(const QString &step, const QString &path)> hook);

} // namespace UpdateInstall
