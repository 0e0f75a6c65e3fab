/*
 * Replaces files so that a name leads to either the old content or the new, by writing or
 * preparing a file beside the target and renaming it over. WriteFile does this for a block of
 * data. Replacement does it for a finished file whose target may have companion files: replace
 * moves the old ones aside, then commit deletes them or rollback brings them back. If a journal
 * path is given, the planned names are written there before the first change, and Recover settles
 * an interrupted replacement from that journal alone.
 */
#include "common/atomicreplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// One hook for the whole program, shared by every Replacement, and created on first use.
std::function<bool(const QString &)> &faultHook() {
  static std::function<bool(const QString &)> hook;
  return hook;
}

// Without a hook each step is allowed. A hook that returns false makes replace treat the named
// step as failed, which exercises its error paths; "aside" is asked once per companion.
bool stepAllowed(const QString &step) {
  return !faultHook() || faultHook()(step);
}

// Reads errno, so it must be called before another system call can overwrite it.
QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// Renames over an existing file in one step (the file system's own rename).
bool renameOver(const QString &from, const QString &to, QString *errorText) {
#ifdef Q_OS_WIN
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
  // which would not be one step. MOVEFILE_WRITE_THROUGH holds the return until the move has
  // reached the disk.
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

// Opened for writing as well, although nothing is written, because _commit needs a handle with
// write access. ReadWrite leaves the existing content as it is.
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
  // On POSIX systems a rename or a new link is an entry in the folder, and flushing the file does
  // not flush that entry; the folder needs an fsync of its own.
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0)
    return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
#endif
}

// The name stays in the target's folder so that a later rename does not cross file systems. With
// target a.db, tag part and the random number 1295 the result is a.db.part-zz, 1295 being zz in
// base 36. The name is only found free, not reserved.
QString BesidePath(const QString &target, const QString &tag) {
  for (;;) {
    const QString candidate = target + QLatin1Char('.') + tag + QLatin1Char('-') +
                              QString::number(QRandomGenerator::global()->generate(), 36);
    if (!QFileInfo::exists(candidate))
      return candidate;
  }
}

// A hard link gives the old content a second name without copying it. When the target is later
// renamed over, only the first name changes its meaning and the content lives on under keptPath.
bool KeepOld(const QString &path, const QString &keptPath, QString *errorText) {
#ifdef Q_OS_WIN
  if (CreateHardLinkW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(keptPath).utf16()),
                      reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), nullptr))
    return true;
#else
  if (::link(QFile::encodeName(path).constData(), QFile::encodeName(keptPath).constData()) == 0)
    return true;
  // A taken name ends here: the fallback below could not copy onto it, and its clean-up would then
  // delete a file that this call did not make.
  if (errno == EEXIST) {
    if (errorText)
      *errorText = QStringLiteral("Cannot keep %1 as %2: %3").arg(path, keptPath, systemError());
    return false;
  }
#endif
  // A file system without links: a copy, flushed before anything relies on it.
  if (QFile::copy(path, keptPath) && SyncFile(keptPath))
    return true;
  // Removes what a broken-off copy may have left, so that no partial file passes for the old one.
  QFile::remove(keptPath);
  if (errorText)
    *errorText = QStringLiteral("Cannot keep a copy of %1").arg(path);
  return false;
}

// Unlike RenameOver this refuses an existing target. On Windows the replace flag is left out;
// elsewhere link fails with EEXIST in the same step that would create the name, and the old name
// is dropped only after the new one exists.
bool PlaceNew(const QString &from, const QString &to, QString *errorText) {
#ifdef Q_OS_WIN
  if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                  reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()), MOVEFILE_WRITE_THROUGH))
    return true;
  if (errorText)
    *errorText = QStringLiteral("Cannot rename %1 to %2").arg(from, to);
  return false;
#else
  if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
    ::unlink(QFile::encodeName(from).constData());
    return true;
  }
  if (errno != EEXIST && !QFileInfo::exists(to))
    return renameOver(from, to, errorText); // no links here: the check above must do
  if (errorText)
    *errorText = QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, systemError());
  return false;
#endif
}

// Returns path itself when it is free, otherwise numbers from 2 before the last suffix:
// /a/list.tar.gz becomes /a/list.tar_2.gz, and /a/list becomes /a/list_2. The separate link test
// is needed because exists follows a link and reports false for one whose target is gone.
QString UnusedName(const QString &path) {
  const QFileInfo info(path);
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
  QString candidate = path;
  for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
    candidate = base + QLatin1Char('_') + QString::number(n) + suffix;
  return candidate;
}

namespace {

// Data goes to a part file first, so until the rename the target is untouched, and each failure
// before it removes the part file. Null permissions mean the defaults.
bool writeFile(const QString &target, const QByteArray &data, const QFileDevice::Permissions *permissions,
               QString *errorText) {
  const QString part = BesidePath(target, QStringLiteral("part"));
  QFile file(part);
  // Given permissions apply as the file is created, so the data does not lie under the default
  // ones first. The chain stops at the first failure; flush hands Qt's buffer to the system, and
  // the sync below brings it to the disk.
  bool ok = (permissions ? file.open(QIODevice::WriteOnly | QIODevice::NewOnly, *permissions)
                         : file.open(QIODevice::WriteOnly)) &&
            file.write(data) == data.size() && file.flush();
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
  file.close();
  if (!renameOver(part, target, errorText)) {
    QFile::remove(part);
    return false;
  }
  // Its result is not passed on: the target already has its new content by now.
  SyncFolder(QFileInfo(target).absolutePath());
  return true;
}

} // namespace

bool WriteFile(const QString &target, const QByteArray &data, QString *errorText) {
  return writeFile(target, data, nullptr, errorText);
}

bool WriteFile(const QString &target, const QByteArray &data, QFileDevice::Permissions permissions,
               QString *errorText) {
  return writeFile(target, data, &permissions, errorText);
}

// ---- Replacement -----------------------------------------------------------------

namespace {

QString nameIn(const QString &path) { return QFileInfo(path).fileName(); }

// A name of the journal: a plain file name in the journal's folder, nothing that leads elsewhere.
bool plainName(const QString &name) {
  // Recover renames and deletes by these names, so a name such as ../a.db must not pass. An empty
  // one is refused too, since it would resolve to the folder itself.
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

// Touches no file yet. An empty journalPath means that replace works without a journal.
Replacement::Replacement(QString target, QStringList companionSuffixes, QString journalPath)
    : m_target(std::move(target)), m_suffixes(std::move(companionSuffixes)), m_journal(std::move(journalPath)) {}

// A replacement neither committed nor fully rolled back is undone here, so leaving the scope early
// restores the old files. After a rollback that failed in part, this tries the remaining steps
// again.
Replacement::~Replacement() {
  if (!m_done && (m_placed || !m_moved.isEmpty() || !m_kept.isEmpty()))
    rollback();
}

void Replacement::setFaultHook(std::function<bool(const QString &step)> hook) {
  faultHook() = std::move(hook);
}

// The kept target comes first, if there is one, then the companions in the order they were moved.
QStringList Replacement::asidePaths() const {
  QStringList paths = m_aside;
  if (!m_kept.isEmpty())
    paths.prepend(m_kept);
  return paths;
}

// moved and aside belong together by index and must be of equal length. A companion a.db-wal moved
// to a.db-wal.aside-zz is stored as that pair of bare names. An empty kept records that there was
// no old target.
bool Replacement::writeJournal(const QString &newFile, const QString &kept, const QStringList &moved,
                               const QStringList &aside, QString *errorText) {
  QJsonArray companions;
  for (int i = 0; i < moved.size(); ++i)
    companions.append(QJsonObject{{QStringLiteral("path"), nameIn(moved.at(i))},
                                  {QStringLiteral("aside"), nameIn(aside.at(i))}});
  const QJsonObject object{{QStringLiteral("target"), nameIn(m_target)},
                           {QStringLiteral("new"), nameIn(newFile)},
                           {QStringLiteral("kept"), kept.isEmpty() ? QString() : nameIn(kept)},
                           {QStringLiteral("companions"), companions}};
  return WriteFile(m_journal, QJsonDocument(object).toJson(), errorText);
}

// On success the old files remain under their second names until commit; without it the destructor
// takes the replacement back.
bool Replacement::replace(const QString &newFile, QString *errorText) {
  const QString folder = QFileInfo(m_target).absolutePath();
  // The general text is used only when the failing step left no message of its own.
  auto fail = [&](const QString &text) {
    if (errorText && errorText->isEmpty())
      *errorText = text;
    rollback();
    return false;
  };
  // The journal holds bare names, which Recover looks up in the journal's own folder, so all the
  // files must lie in one folder. That also keeps each rename within one directory.
  if (QFileInfo(newFile).absolutePath() != folder ||
      (!m_journal.isEmpty() && QFileInfo(m_journal).absolutePath() != folder)) {
    if (errorText)
      *errorText = QStringLiteral("%1 is not in the folder of %2").arg(newFile, m_target);
    return false;
  }
  // Flushed before any rename, so that the target's name cannot come to stand for data that has
  // not reached the disk.
  if (!SyncFile(newFile)) {
    if (errorText)
      *errorText = QStringLiteral("Cannot flush %1 to the disk").arg(newFile);
    return false;
  }
  // Every name is chosen before the journal records them.
  if (QFileInfo::exists(m_target))
    m_kept = BesidePath(m_target, QStringLiteral("aside"));
  for (const QString &suffix : std::as_const(m_suffixes))
    if (QFileInfo::exists(m_target + suffix)) {
      m_moved << m_target + suffix;
      m_aside << BesidePath(m_target + suffix, QStringLiteral("aside"));
    }
  // The full plan moves into locals and the members start empty, then grow as steps succeed. If
  // the second of two companions cannot be moved, m_moved holds just the first and rollback moves
  // only that one back.
  const QStringList moved = m_moved, aside = m_aside;
  m_moved.clear();
  m_aside.clear();
  const QString kept = m_kept;
  m_kept.clear(); // nothing to undo until each step is done
  if (!m_journal.isEmpty() &&
      (!stepAllowed(QStringLiteral("journal")) || !writeJournal(newFile, kept, moved, aside, errorText))) {
    // No old file has been touched at this point, so there is nothing to roll back.
    QFile::remove(m_journal);
    if (errorText && errorText->isEmpty())
      *errorText = QStringLiteral("Cannot write %1").arg(m_journal);
    return false;
  }
  // The old file keeps a second name: from here it can always be brought back.
  if (!kept.isEmpty()) {
    if (!stepAllowed(QStringLiteral("kept")) || !KeepOld(m_target, kept, errorText))
      return fail(QStringLiteral("Cannot keep a copy of %1").arg(m_target));
    m_kept = kept;
    SyncFolder(folder);
  }
  for (int i = 0; i < moved.size(); ++i) {
    if (!stepAllowed(QStringLiteral("aside")) || !renameOver(moved.at(i), aside.at(i), errorText))
      return fail(QStringLiteral("Cannot move %1 aside").arg(moved.at(i)));
    // Recorded only after the rename, in step with m_aside, because rollback pairs the two lists
    // by index.
    m_moved << moved.at(i);
    m_aside << aside.at(i);
  }
  // The one step that changes what the target's name means.
  if (!stepAllowed(QStringLiteral("renamed")) || !renameOver(newFile, m_target, errorText))
    return fail(QStringLiteral("Cannot rename %1 to %2").arg(newFile, m_target));
  // From here rollback has to restore the target's content, not merely drop its second name.
  m_placed = true;
  // A folder that cannot be flushed counts as failure, since the rename might not outlast a power
  // cut.
  if (!SyncFolder(folder) || !stepAllowed(QStringLiteral("placed"))) {
    if (errorText)
      *errorText = QStringLiteral("Cannot flush the folder of %1").arg(m_target);
    rollback();
    return false;
  }
  return true;
}

// The journal goes last, after the folder is flushed. If the program stops in between, Recover
// finds the new file's own name gone, takes the replacement as done and deletes the leftovers.
void Replacement::commit() {
  if (!m_kept.isEmpty())
    QFile::remove(m_kept);
  for (const QString &aside : std::as_const(m_aside))
    QFile::remove(aside);
  SyncFolder(QFileInfo(m_target).absolutePath());
  if (!m_journal.isEmpty())
    QFile::remove(m_journal);
  m_kept.clear();
  m_moved.clear();
  m_aside.clear();
  m_done = true;
}

// Works from the members, which list only completed steps, so it suits a replacement that stopped
// at any of them. A new file not yet placed stays on the disk under its own name.
bool Replacement::rollback(QString *errorText) {
  bool ok = true;
  if (m_placed) {
    // Nothing of the new file may survive beside the old one (a journal left by the
    // new database would be rolled into the old one).
    for (const QString &suffix : std::as_const(m_suffixes))
      if (!m_moved.contains(m_target + suffix))
        QFile::remove(m_target + suffix);
    if (m_kept.isEmpty()) {
      QFile::remove(m_target); // there was no file before
    } else if (renameOver(m_kept, m_target, errorText)) {
      m_kept.clear();
    } else {
      ok = false;
    }
    // Stays true when the old file could not be brought back, so that another call tries again.
    m_placed = ok ? false : m_placed;
  } else if (!m_kept.isEmpty()) {
    // Deleted rather than renamed back: on POSIX, renaming between two links to the same file does
    // nothing and would leave both names.
    QFile::remove(m_kept); // a second name of the untouched target
    m_kept.clear();
  }
  // Runs backwards so that removeAt does not shift the entries still to be visited. Those that
  // fail stay in both lists for another attempt.
  for (int i = m_moved.size() - 1; i >= 0; --i) {
    if (renameOver(m_aside.at(i), m_moved.at(i), errorText)) {
      m_moved.removeAt(i);
      m_aside.removeAt(i);
    } else {
      ok = false;
    }
  }
  SyncFolder(QFileInfo(m_target).absolutePath());
  // The journal is removed only when everything was brought back, and a false m_done leaves the
  // destructor a further try.
  if (ok && !m_journal.isEmpty())
    QFile::remove(m_journal);
  m_done = ok;
  return ok;
}

// Without a journal there is nothing to do, and the result is true with acted false. Once a
// journal exists acted is true, even if recovery then fails.
bool Replacement::Recover(const QString &journalPath, QString *errorText, bool *acted) {
  if (acted)
    *acted = false;
  QFile file(journalPath);
  if (!file.exists())
    return true;
  if (acted)
    *acted = true;
  const QDir dir = QFileInfo(journalPath).absoluteDir();
  if (!file.open(QIODevice::ReadOnly)) {
    *errorText = QStringLiteral("Cannot read %1: %2").arg(journalPath, file.errorString());
    return false;
  }
  // Text that is not valid JSON gives an empty object, hence an empty target, which plainName
  // rejects below.
  const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  const QString target = object.value(QStringLiteral("target")).toString();
  const QString newFile = object.value(QStringLiteral("new")).toString();
  const QString kept = object.value(QStringLiteral("kept")).toString();
  QList<QPair<QString, QString>> companions;
  // Only kept may be empty, for a target that did not exist before. All names are checked before
  // the first file is touched.
  bool valid = plainName(target) && plainName(newFile) && (kept.isEmpty() || plainName(kept));
  for (const QJsonValue &value : object.value(QStringLiteral("companions")).toArray()) {
    const QString path = value.toObject().value(QStringLiteral("path")).toString();
    const QString aside = value.toObject().value(QStringLiteral("aside")).toString();
    valid = valid && plainName(path) && plainName(aside);
    companions.append({path, aside});
  }
  if (!valid) {
    // Written whole by WriteFile or not at all: a damaged one names nothing to trust.
    *errorText = QStringLiteral("The replacement journal %1 is damaged").arg(journalPath);
    return false;
  }
  bool ok = true;
  // The new file still under its own name: the rename over the target never happened.
  const bool placed = !QFileInfo::exists(dir.filePath(newFile));
  // Companions go back only where the aside file exists, as the interruption may have come before
  // some were moved. With two recorded and one moved, one is renamed back and the other is still
  // in place.
  if (!placed) {
    for (const auto &companion : std::as_const(companions))
      if (QFileInfo::exists(dir.filePath(companion.second)) &&
          !renameOver(dir.filePath(companion.second), dir.filePath(companion.first), errorText))
        ok = false;
    QFile::remove(dir.filePath(newFile));
  } else {
    for (const auto &companion : std::as_const(companions))
      QFile::remove(dir.filePath(companion.second));
  }
  // With the target present the kept file is surplus in both cases: before the rename it is a
  // second name or copy of the old target, after it the content that was replaced.
  if (!kept.isEmpty() && QFileInfo::exists(dir.filePath(kept))) {
    if (!QFileInfo::exists(dir.filePath(target)))
      ok = renameOver(dir.filePath(kept), dir.filePath(target), errorText) && ok; // never reached by a rename over
    else
      QFile::remove(dir.filePath(kept));
  }
  SyncFolder(dir.path());
  // Removed only after the folder is flushed, and left in place when a rename failed.
  if (ok)
    QFile::remove(journalPath);
  return ok;
}

} // namespace AtomicReplace
