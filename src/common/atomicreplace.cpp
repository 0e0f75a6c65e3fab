/*
 * Replaces files by renaming within one folder, so that the old content stays available until the
 * new one is in place. WriteFile writes and flushes a temporary neighbour, then renames it over
 * the target. Replacement does this for a file with companions: replace moves the originals aside
 * and puts the new file in, after which commit deletes the old files or rollback brings them back.
 */
#include "common/atomicreplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace AtomicReplace {

namespace {

// One hook for the whole process, created on first use and shared by every Replacement.
std::function<bool(const QString &)> &faultHook() {
  static std::function<bool(const QString &)> hook;
  return hook;
}

// Without a hook every step goes ahead; a hook that returns false sends replace down its failure
// path at that step.
bool stepAllowed(const QString &step) {
  return !faultHook() || faultHook()(step);
}

// errno holds only until another call changes it, so ask for this text directly after the failure.
QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// Renames over an existing file in one step (the file system's own rename).
bool renameOver(const QString &from, const QString &to, QString *errorText) {
#ifdef Q_OS_WIN
  // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of becoming a
  // copy that could stop halfway.
  if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                  reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  if (errorText)
    *errorText = QStringLiteral("Cannot rename %1 to %2").arg(from, to);
  return false;
#else
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
    return true;
  if (errorText)
    *errorText = QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, systemError());
  return false;
#endif
}

} // namespace

bool RenameOver(const QString &from, const QString &to, QString *errorText) {
  return renameOver(from, to, errorText);
}

bool SyncFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite))
    return false;
#ifdef Q_OS_WIN
  return _commit(file.handle()) == 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

bool SyncFolder(const QString &folder) {
#ifdef Q_OS_WIN
  Q_UNUSED(folder);
  return true; // NTFS records the rename itself; there is no folder handle to flush
#else
  // On POSIX systems a rename is an entry in the folder, so the folder itself is flushed; a
  // read-only descriptor is enough for that.
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0)
    return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
#endif
}

// Stays in the target's folder, so a later rename does not cross file systems. For "a.db", tag
// "part" and random number 35 the result is "a.db.part-z". The name is only checked, not reserved.
QString BesidePath(const QString &target, const QString &tag) {
  for (;;) {
    const QString candidate = target + QLatin1Char('.') + tag + QLatin1Char('-') +
                              QString::number(QRandomGenerator::global()->generate(), 36);
    if (!QFileInfo::exists(candidate))
      return candidate;
  }
}

bool WriteFile(const QString &target, const QByteArray &data, QString *errorText) {
  const QString part = BesidePath(target, QStringLiteral("part"));
  QFile file(part);
  // The data must reach the disk before the rename; otherwise a power loss could leave the
  // target's name on incomplete content. The chain stops at the first failure, so the handle is
  // used only for an open file.
  bool ok = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
#ifdef Q_OS_WIN
  ok = ok && _commit(file.handle()) == 0;
#else
  ok = ok && ::fsync(file.handle()) == 0;
#endif
  if (!ok) {
    if (errorText)
      *errorText = QStringLiteral("Cannot write %1: %2").arg(part, file.errorString());
    file.close();
    QFile::remove(part);
    return false;
  }
  // Closed before the rename, because Windows normally refuses to rename a file that is still
  // open.
  file.close();
  if (!renameOver(part, target, errorText)) {
    QFile::remove(part);
    return false;
  }
  SyncFolder(QFileInfo(target).absolutePath());
  return true;
}

// ---- Replacement -----------------------------------------------------------------

Replacement::Replacement(QString target, QStringList companionSuffixes)
    : m_target(std::move(target)), m_suffixes(std::move(companionSuffixes)) {}

// An unfinished replacement undoes itself, also when an exception leaves the scope. After a partly
// failed rollback this tries the remaining files once more.
Replacement::~Replacement() {
  if (!m_done && (m_placed || !m_moved.isEmpty()))
    rollback();
}

void Replacement::setFaultHook(std::function<bool(const QString &step)> hook) {
  faultHook() = std::move(hook);
}

QStringList Replacement::asidePaths() const {
  return m_aside;
}

bool Replacement::replace(const QString &newFile, QString *errorText) {
  const QString folder = QFileInfo(m_target).absolutePath();
  // A shared folder keeps the move a plain rename and lets one folder flush cover every step.
  if (QFileInfo(newFile).absolutePath() != folder) {
    if (errorText)
      *errorText = QStringLiteral("%1 is not in the folder of %2").arg(newFile, m_target);
    return false;
  }
  QStringList originals{m_target};
  for (const QString &suffix : m_suffixes)
    originals << m_target + suffix;
  for (const QString &original : originals) {
    if (!QFileInfo::exists(original))
      continue;
    const QString aside = BesidePath(original, QStringLiteral("aside"));
    // A hard-to-lose order: the old file keeps existing under its aside name.
    if (!stepAllowed(QStringLiteral("aside")) || !renameOver(original, aside, errorText)) {
      if (errorText && errorText->isEmpty())
        *errorText = QStringLiteral("Cannot move %1 aside").arg(original);
      rollback();
      return false;
    }
    // The two lists run in parallel: entry i of m_aside is the old file of entry i of m_moved.
    // They are filled only after a successful rename, so rollback touches only what was really
    // moved.
    m_moved << original;
    m_aside << aside;
  }
  if (!stepAllowed(QStringLiteral("renamed")) || !renameOver(newFile, m_target, errorText)) {
    if (errorText && errorText->isEmpty())
      *errorText = QStringLiteral("Cannot rename %1 to %2").arg(newFile, m_target);
    rollback();
    return false;
  }
  // Set before the flush, so that a failure there makes rollback remove the new file first.
  m_placed = true;
  if (!SyncFolder(folder) || !stepAllowed(QStringLiteral("placed"))) {
    if (errorText)
      *errorText = QStringLiteral("Cannot flush the folder of %1").arg(m_target);
    rollback();
    return false;
  }
  return true;
}

// Meant for after a successful replace: once the aside files are deleted, there is nothing left to
// roll back to.
void Replacement::commit() {
  for (const QString &aside : std::as_const(m_aside))
    QFile::remove(aside);
  SyncFolder(QFileInfo(m_target).absolutePath());
  m_moved.clear();
  m_aside.clear();
  m_done = true;
}

bool Replacement::rollback(QString *errorText) {
  bool ok = true;
  if (m_placed) {
    QFile::remove(m_target);
    // Nothing of the new file may survive beside the old one (a journal left by the
    // new database would be rolled into the old one).
    for (const QString &suffix : std::as_const(m_suffixes))
      if (!m_moved.contains(m_target + suffix))
        QFile::remove(m_target + suffix);
    m_placed = false;
  }
  // Going backwards returns the companions before the main file, and removing entry i does not
  // shift those still to come. A pair that fails stays listed for another attempt.
  for (int i = m_moved.size() - 1; i >= 0; --i) {
    if (renameOver(m_aside.at(i), m_moved.at(i), errorText)) {
      m_moved.removeAt(i);
      m_aside.removeAt(i);
    } else {
      ok = false;
    }
  }
  SyncFolder(QFileInfo(m_target).absolutePath());
  m_done = ok;
  return ok;
}

} // namespace AtomicReplace
