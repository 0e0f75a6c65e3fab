// Replacing a file so that a crash or a failure at any moment leaves either the
// old file or the new one in place, never a mixture: the new file is written
// beside the target, flushed to the disk and renamed over it, while the old
// file waits aside until the new one stands. Renaming (never copying over)
// also works for a running executable.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace AtomicReplace {

// fsync of a file / of a folder's entries (the renames in it). False on failure.
bool SyncFile(const QString &path);
bool SyncFolder(const QString &folder);

// Writes the bytes to a temporary file beside target, fsyncs it and renames it
// over target. False with errorText when anything failed; target is untouched then.
bool WriteFile(const QString &target, const QByteArray &data, QString *errorText);

// Renames from over to in one step of the file system (to may exist). False
// with errorText on failure.
bool RenameOver(const QString &from, const QString &to, QString *errorText);

// A path beside target that does not exist yet (target + ".<tag>-<random>").
QString BesidePath(const QString &target, const QString &tag);

// Puts a prepared file in place of a target in the same folder. The target and
// its companions (e.g. a database's "-journal") are moved aside first, so that
// nothing of the old file can mix with the new one; rollback() brings them back
// exactly as they were, commit() deletes them.
class Replacement {
public:
  // companionSuffixes: files named target + suffix that belong to the target.
  explicit Replacement(QString target, QStringList companionSuffixes = {});
  // An uncommitted replacement is rolled back.
  ~Replacement();
  Replacement(const Replacement &) = delete;
  Replacement &operator=(const Replacement &) = delete;

  // Moves target (when present) and its companions aside, renames newFile to
  // target and syncs the folder. On failure everything is put back and false
  // comes back with errorText. newFile must be in the target's folder.
  bool replace(const QString &newFile, QString *errorText);
  // Deletes the old files kept aside; the replacement stands.
  void commit();
  // Removes the new file and puts the old ones back. False when an old file
  // could not be put back (it then stays at its aside path, see asidePaths()).
  bool rollback(QString *errorText = nullptr);

  QStringList asidePaths() const;

  // Tests: called at each named step ("aside", "renamed", "placed"); returning false
  // makes that step fail as a file system error would.
  static void setFaultHook(std::function<bool(const QString &step)> hook);

private:
  QString m_target;
  QStringList m_suffixes;
  QStringList m_moved;  // original paths moved aside
  QStringList m_aside;  // their aside paths, same order
  bool m_placed = false;
  bool m_done = false;
};

} // namespace AtomicReplace
