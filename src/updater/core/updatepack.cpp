/*
 * Turns a folder into the ZIP archive of an update and checks that a finished archive can be
 * installed. PackFolder lists the paths, queues one entry for each, lets zip_close write them to a
 * ".part" file and renames that over the target. CheckLayout reads an archive through SafeExtract
 * and compares it with the default limits of UpdateSequence. Both return false with a text in
 * *error, so error must point to a string.
 */
#include "updater/core/updatepack.h"
#include "common/atomicreplace.h"

#include "common/safeextract.h"
#include "updater/core/updatesequence.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <zip.h>

namespace UpdatePack {

namespace {

// zip_discard frees the handle without writing the queued entries. A text taken from zip_strerror
// must therefore be built before this call, as the callers do by passing it as an argument.
bool fail(zip_t *archive, QString *error, const QString &text) {
  *error = text;
  if (archive)
    zip_discard(archive);
  return false;
}

} // namespace

bool PackFolder(const QString &folder, const QString &archivePath, QString *error) {
  // Entry names are relative to the folder itself, whichever way it was named.
  const QDir root(QFileInfo(folder).absoluteFilePath());
  if (!root.exists())
    return fail(nullptr, error, QStringLiteral("No folder %1").arg(folder));
  const QString temporary = archivePath + QStringLiteral(".part");
  // A ".part" file left by a killed run would make ZIP_EXCL refuse to open the new one.
  QFile::remove(temporary);
  int code = 0;
  zip_t *archive = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!archive) {
    zip_error_t zerror;
    zip_error_init_with_code(&zerror, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&zerror));
    zip_error_fini(&zerror);
    return fail(nullptr, error, text);
  }
  QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  QStringList paths;
  while (it.hasNext())
    paths << it.next();
  paths.sort(); // a folder comes before what it holds
  for (const QString &path : paths) {
    const QString name = root.relativeFilePath(path);
    struct stat st;
    // lstat does not follow links, so a symbolic link shows up as one and reaches the refusal
    // below; stat would report its target instead.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
      return fail(archive, error, QStringLiteral("Cannot read %1").arg(path));
    zip_int64_t index = -1;
    if (S_ISDIR(st.st_mode)) {
      index = zip_dir_add(archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    } else if (S_ISREG(st.st_mode)) {
      // This only names the file, from offset 0 to its end. libzip reads the contents in
      // zip_close, so the folder must stay unchanged until then.
      zip_source_t *source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
      if (source) {
        index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // The archive takes over the source only when the add succeeds; after a failure it still
        // has to be freed here.
        if (index < 0)
          zip_source_free(source);
        else
          zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
      }
    } else {
      return fail(archive, error, QStringLiteral("Not a plain file or folder: %1").arg(path));
    }
    // Also reached when zip_source_file returned null, because index then keeps its initial -1.
    if (index < 0)
      return fail(archive, error, QString::fromUtf8(zip_strerror(archive)));
    // The Unix mode belongs in the upper 16 bits: a regular file with 0644 has mode 0x81A4 and
    // gets 0x81A40000.
    const zip_uint32_t attributes = zip_uint32_t(st.st_mode & 0xFFFF) << 16;
    zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, attributes);
  }
  if (zip_close(archive) < 0) {
    // A failed zip_close leaves the archive open, so the text is copied first and the handle
    // discarded afterwards.
    const QString text = QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    QFile::remove(temporary);
    *error = text;
    return false;
  }
  // One rename over an older archive of that name: the name never names nothing.
  if (!AtomicReplace::SyncFile(temporary) || !AtomicReplace::RenameOver(temporary, archivePath, error)) {
    QFile::remove(temporary);
    *error = QStringLiteral("Cannot write %1").arg(archivePath);
    return false;
  }
  AtomicReplace::SyncFolder(QFileInfo(archivePath).absolutePath());
  return true;
}

bool CheckLayout(const QString &archivePath, const QString &programFile, QString *error) {
  SafeExtract::Archive archive;
  const SafeExtract::Result opened = archive.open(archivePath);
  if (!opened.ok()) {
    *error = opened.text;
    return false;
  }
  const SafeExtract::Entry *program = archive.find(programFile);
  if (!program || program->directory) {
    *error = QStringLiteral("%1 holds no %2 at its root").arg(archivePath, programFile);
    return false;
  }
  const SafeExtract::Limits limits = UpdateSequence::Options().limits;
  qint64 total = 0;
  for (const SafeExtract::Entry &entry : archive.entries()) {
    // Sizes add up over the entries, and reaching a limit exactly is allowed: with a total limit
    // of 100, entries of 60 and 40 pass and one more byte fails. A negative limit switches that
    // check off.
    total += entry.size;
    if ((limits.maxEntryBytes >= 0 && entry.size > limits.maxEntryBytes) ||
        (limits.maxTotalBytes >= 0 && total > limits.maxTotalBytes)) {
      *error = QStringLiteral("%1: %2 is larger than the updater extracts").arg(archivePath, entry.name);
      return false;
    }
  }
  return true;
}

} // namespace UpdatePack
