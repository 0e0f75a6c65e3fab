// Replacing a file so that a crash or a failure at any moment leaves either the
// old file or the new one in place, never a mixture and never nothing: the new
// file is written beside the target and flushed to the disk, the old file is
// kept under a second name (a hard link, or a copy where links are not
// possible), and one rename puts the new file over the target, so the target's
// name always names a whole file. Renaming (never copying over) also works for a
// running executable. A replacement that names a journal writes it before it
// touches anything, so that the next run can finish it (Recover).
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <functional>

namespace AtomicReplace {

// fsync of a file / of a folder's entries (the renames in it). False on failure.
bool SyncFile(const QString &path);
bool SyncFolder(const QString &folder);

// Writes the bytes to a temporary file beside target, fsyncs it and renames it
// over target. False with errorText when anything failed; target is untouched then.
// With permissions the file has them from the moment it is made (e.g. owner
// only for a secret), so it is never readable by others on the way.
bool WriteFile(const QString &target, const QByteArray &data, QString *errorText);
bool WriteFile(const QString &target, const QByteArray &data, QFileDevice::Permissions permissions,
               QString *errorText);

// Renames from over to in one step of the file system (to may exist). False
// with errorText on failure.
bool RenameOver(const QString &from, const QString &to, QString *errorText);

// A path beside target that does not exist yet (target + ".<tag>-<random>").
QString BesidePath(const QString &target, const QString &tag);

// Makes keptPath a second name of the file at path (a hard link), or a copy
// flushed to the disk where the file system has no links. keptPath must not
// exist. False with errorText on failure (nothing is left at keptPath then).
bool KeepOld(const QString &path, const QString &keptPath, QString *errorText);

// Gives the finished file at from the name to, only when no file has that name
// (never replacing one, even when another process takes the name at the same
// moment); from's name goes. False with errorText otherwise.
bool PlaceNew(const QString &from, const QString &to, QString *errorText);

// The first of path, path with "_2", "_3" ... before its suffix, that no file has.
QString UnusedName(const QString &path);

// Puts a prepared file in place of a target in the same folder. The old target
// is kept under a second name first, its companions (e.g. a database's
// "-journal") are moved aside, so that nothing of the old file can mix with the
// new one; then the new file is renamed over the target. rollback() brings the
// old files back exactly as they were (again by one rename over the target),
// commit() deletes them.
class Replacement {
public:
  // companionSuffixes: files named target + suffix that belong to the target.
  // journalPath: where the replacement records its names before the first
  // change, for Recover(); empty: no journal.
  explicit Replacement(QString target, QStringList companionSuffixes = {}, QString journalPath = {});
  // An uncommitted replacement is rolled back.
  ~Replacement();
  Replacement(const Replacement &) = delete;
  Replacement &operator=(const Replacement &) = delete;

  // Flushes newFile, writes the journal, keeps the target (when present) under a
  // second name, moves its companions aside, renames newFile over target and
  // syncs the folder after each step. On failure everything is put back and
  // false comes back with errorText. newFile must be in the target's folder.
  bool replace(const QString &newFile, QString *errorText);
  // Deletes the old files kept aside; the replacement stands.
  void commit();
  // Removes the new file and puts the old ones back. False when an old file
  // could not be put back (it then stays at its aside path, see asidePaths()).
  bool rollback(QString *errorText = nullptr);

  QStringList asidePaths() const;

  // Finishes a replacement whose process ended midway, from its journal: one
  // that had not renamed its new file over the target yet is rolled back (the
  // companions come back, the new file goes), one that had stands. The kept old
  // copy and the journal go either way. True when there was no journal or it
  // was finished; *acted tells whether there was one.
  static bool Recover(const QString &journalPath, QString *errorText, bool *acted = nullptr);

  // Tests: called at each named step ("journal", "kept", "aside", "renamed",
  // "placed"); returning false makes that step fail as a file system error would.
  static void setFaultHook(std::function<bool(const QString &step)> hook);

private:
  bool writeJournal(const QString &newFile, const QString &kept, const QStringList &moved,
                    const QStringList &aside, QString *errorText);

  QString m_target;
  QStringList m_suffixes;
  QString m_journal;
  QString m_kept;       // second name of the old target ("" when there was none)
  QStringList m_moved;  // companions moved aside
  QStringList m_aside;  // their aside paths, same order
  bool m_placed = false;
  bool m_done = false;
};

} // namespace AtomicReplace
