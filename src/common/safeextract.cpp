/*
 * Unpacks zip archives in two stages. Opening checks every entry's name, type, encryption and
 * stated size, and keeps the list only when all of them pass, so one bad entry refuses the whole
 * archive before anything is written. Extraction then inflates files by their position in that
 * list; m_entries and m_indexes run in parallel and tie each entry to its libzip index. Each file
 * goes to a part file beside its target and is renamed over it once complete. Extracting
 * everything stops at the first failure and leaves the files already put in place.
 */
#include "common/safeextract.h"

#include "common/atomicreplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringDecoder>

#include <optional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <zip.h>

namespace SafeExtract {

namespace {

// Data moves in pieces of 1 MiB, so memory use does not grow with the size of an entry.
const qint64 kChunk = 1 << 20;

// File type bits of a unix mode (as in <sys/stat.h>, spelled out for every platform).
const quint32 kTypeMask = 0170000;
const quint32 kRegular = 0100000;
const quint32 kDirectory = 0040000;
const quint32 kLink = 0120000;
// MS-DOS attribute of a folder entry.
const quint32 kDosDirectory = 0x10;

Result failure(Error error, const QString &entry, const QString &text) {
  Result result;
  result.error = error;
  result.entry = entry;
  result.text = text;
  return result;
}

QString zipText(zip_error_t *error) {
  return QString::fromUtf8(zip_error_strerror(error));
}

std::optional<QString> strictUtf8(const char *bytes) {
  // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes. The
  // conversion runs when the result becomes a QString, so hasError() may be asked only after that.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder(QByteArray(bytes));
  if (decoder.hasError())
    return std::nullopt;
  return text;
}

// For 0644 this gives the owner read and write, and group and others read. Qt has separate Owner
// and User flags, so both are set.
QFile::Permissions permissionsOf(quint32 bits) {
  QFile::Permissions p;
  if (bits & 0400) p |= QFile::ReadOwner | QFile::ReadUser;
  if (bits & 0200) p |= QFile::WriteOwner | QFile::WriteUser;
  if (bits & 0100) p |= QFile::ExeOwner | QFile::ExeUser;
  if (bits & 0040) p |= QFile::ReadGroup;
  if (bits & 0020) p |= QFile::WriteGroup;
  if (bits & 0010) p |= QFile::ExeGroup;
  if (bits & 0004) p |= QFile::ReadOther;
  if (bits & 0002) p |= QFile::WriteOther;
  if (bits & 0001) p |= QFile::ExeOther;
  return p;
}

// Why a write failed: a full disk is named as such (the file's own text may be "Unknown error").
QString writeError(const QFileDevice &file, const QString &folder) {
  if (DiskFull(folder))
    return QStringLiteral("the disk is full");
  return file.errorString();
}

// The bytes the disk of folder can still take, keeping the reserve; -1 when unknown.
qint64 roomIn(const QString &folder, qint64 keepFree) {
  const QStorageInfo storage(folder);
  if (!storage.isValid())
    return -1;
  // Clamped at 0, because a negative result would read as unknown.
  return qMax<qint64>(0, storage.bytesAvailable() - keepFree);
}

} // namespace

qint64 ReserveFor(qint64 bytes) {
  // A quarter of the size but at least 1 MiB: 2 MiB keeps 1 MiB, 40 MiB keeps 10 MiB.
  return qMax<qint64>(1 << 20, bytes / 4);
}

Room RoomFor(const QString &folder, qint64 bytes) {
  Room room;
  room.needed = bytes + ReserveFor(bytes);
  const QStorageInfo storage(folder);
  // When the volume cannot be read, free and enough keep the defaults of Room.
  if (storage.isValid()) {
    room.free = storage.bytesAvailable();
    room.enough = room.free >= room.needed;
  }
  return room;
}

QString RoomText(const Room &room) {
  auto mb = [](qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB"); };
  return QStringLiteral("needed %1, free %2").arg(mb(room.needed), room.free < 0 ? QStringLiteral("unknown") : mb(room.free));
}

bool DiskFull(const QString &folder) {
  const QStorageInfo storage(folder);
  // Less than 1 MiB counts as full; an unknown volume does not.
  return storage.isValid() && storage.bytesAvailable() < (1 << 20);
}

QFileDevice::Permissions NewFilePermissions() {
#ifdef Q_OS_WIN
  return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
#else
  // The mask is read by setting it and putting it back at once.
  const mode_t mask = ::umask(077);
  ::umask(mask);
  // A mask of 022 turns 0666 into 0644. The owner's read and write are added whatever the mask
  // says, and nothing becomes executable.
  return permissionsOf(0666 & ~quint32(mask)) | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
#endif
}

// Refuses a name instead of repairing it. Parts are compared whole, so "a..b" passes while "../b"
// and "a//b" do not. A trailing slash leaves an empty last part, so callers strip it from folder
// names first.
bool IsSafeName(const QString &name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
    return false;
  // A drive letter (also "C:name", relative to that drive's folder).
  if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
    return false;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      return false;
  const QStringList parts = name.split(QLatin1Char('/'));
  for (const QString &part : parts)
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
      return false;
  return true;
}

Archive::~Archive() {
  // zip_discard closes the archive without writing anything back to it.
  if (m_zip)
    zip_discard(m_zip);
}

// The match is exact, including case. The pointer goes into m_entries and is valid only until the
// next open().
const Entry *Archive::find(const QString &name) const {
  for (const Entry &entry : m_entries)
    if (entry.name == name)
      return &entry;
  return nullptr;
}

Result Archive::open(const QString &path) {
  // The old state goes first, so a failed open leaves the object closed and without entries.
  if (m_zip) {
    zip_discard(m_zip);
    m_zip = nullptr;
  }
  m_entries.clear();
  m_indexes.clear();
  m_path = path;

  int code = 0;
  // ZIP_CHECKCONS has libzip compare its records more strictly and refuse an inconsistent archive.
  zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!zip) {
    // Without an archive handle there is only the code, so an error object is built to get its
    // text and must be finished afterwards.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipText(&error);
    zip_error_fini(&error);
    return failure(Error::Open, QString(), QStringLiteral("%1: %2").arg(path, text));
  }

  // Collected locally and handed to the members after the loop; until then each early return must
  // discard zip itself.
  QList<Entry> entries;
  QList<qint64> indexes;
  QHash<QString, QString> seen; // case-folded name -> name
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // The raw flag gives the bytes as stored; otherwise libzip would guess an encoding and convert
    // the name before the UTF-8 check.
    const char *raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!raw) {
      zip_discard(zip);
      return failure(Error::Open, QString(), QStringLiteral("Entry %1 has no name").arg(i));
    }
    const std::optional<QString> decoded = strictUtf8(raw);
    if (!decoded) {
      zip_discard(zip);
      // Latin-1 gives every byte a character, so even a broken name can be reported.
      return failure(Error::NotUtf8, QString::fromLatin1(raw), QStringLiteral("An entry name is not UTF-8"));
    }
    QString name = *decoded;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0) {
      const QString text = QString::fromUtf8(zip_strerror(zip));
      zip_discard(zip);
      return failure(Error::Open, name, text);
    }
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &system, &attributes);
    // Unix archives keep the mode in the upper 16 bits: 0x81A40000 gives 0x81A4, which is 0100644,
    // a regular file. Other systems get 0, meaning no type stated.
    const quint32 mode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
    bool directory = name.endsWith(QLatin1Char('/'));
    if (directory)
      name.chop(1);

    auto refuse = [&](Error error, const QString &text) {
      zip_discard(zip);
      return failure(error, name, QStringLiteral("%1: %2").arg(name, text));
    };
    if (!IsSafeName(name))
      return refuse(Error::UnsafeName, QStringLiteral("unsafe entry name"));
    const quint32 type = mode & kTypeMask;
    if (type == kLink)
      return refuse(Error::Link, QStringLiteral("symbolic link entry"));
    if (type != 0 && type != kRegular && type != kDirectory)
      return refuse(Error::Device, QStringLiteral("device or special file entry"));
    // A folder may be marked by its trailing slash, its unix type or, outside unix, the DOS
    // attribute.
    directory = directory || type == kDirectory || (system != ZIP_OPSYS_UNIX && (attributes & kDosDirectory));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return refuse(Error::Encrypted, QStringLiteral("encrypted entry"));
    if (!directory && (st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
      return refuse(Error::Unsupported, QStringLiteral("unsupported compression method"));
    // The stated size is what extractIndex measures the inflated data against, so an entry without
    // one is refused.
    if (!(st.valid & ZIP_STAT_SIZE))
      return refuse(Error::Inconsistent, QStringLiteral("no size stated"));
    // "Readme" and "README" would be one file on a file system that ignores case. With the slash
    // already removed, a folder and a file of the same name clash as well.
    const QString folded = name.toCaseFolded();
    if (seen.contains(folded))
      return refuse(Error::Duplicate, QStringLiteral("the archive holds this name twice"));
    seen.insert(folded, name);

    Entry entry;
    entry.name = name;
    entry.directory = directory;
    entry.size = directory ? 0 : qint64(st.size);
    if (st.valid & ZIP_STAT_MTIME)
      entry.modified = QDateTime::fromSecsSinceEpoch(qint64(st.mtime));
    // Keeps the nine permission bits and drops setuid, setgid and sticky.
    entry.permissions = mode & 0777;
    entries << entry;
    indexes << i;
  }
  m_zip = zip;
  m_entries = entries;
  m_indexes = indexes;
  return {};
}

Result Archive::extract(const QString &name, const QString &targetPath, const Limits &limits) {
  if (!m_zip)
    return failure(Error::Open, name, QStringLiteral("The archive is not open"));
  for (int i = 0; i < m_entries.size(); ++i) {
    // Folder entries are passed over, so asking for a folder's name ends in Missing.
    if (m_entries.at(i).name == name && !m_entries.at(i).directory) {
      qint64 used = 0;
      return extractIndex(i, targetPath, limits, &used);
    }
  }
  return failure(Error::Missing, name, QStringLiteral("%1 is not in the archive").arg(name));
}

Result Archive::extractAll(const QString &folder, const Limits &limits) {
  if (!m_zip)
    return failure(Error::Open, QString(), QStringLiteral("The archive is not open"));
  const QDir root(folder);
  // Shared by all entries of this run, so maxTotalBytes limits their sum.
  qint64 used = 0;
  for (int i = 0; i < m_entries.size(); ++i) {
    const Entry &entry = m_entries.at(i);
    const QStringList parts = entry.name.split(QLatin1Char('/'));
    // Each folder on the way is created here, and a link already in the way
    // (which would lead the write out of the folder) is refused.
    QString relative;
    // For the file "a/b/c.txt" the loop handles "a" and "a/b"; for a folder entry the last part is
    // included.
    const int folders = entry.directory ? parts.size() : parts.size() - 1;
    for (int p = 0; p < folders; ++p) {
      relative = relative.isEmpty() ? parts.at(p) : relative + QLatin1Char('/') + parts.at(p);
      const QFileInfo info(root.filePath(relative));
      // Asked before exists(), which follows links and reports false for a broken one.
      if (info.isSymLink())
        return failure(Error::UnsafeName, entry.name, QStringLiteral("%1: a link is in the way").arg(entry.name));
      if (!info.exists() && !root.mkdir(relative))
        return failure(Error::Write, entry.name, QStringLiteral("Cannot create the folder %1").arg(info.filePath()));
      // Uses a new QFileInfo, as info may still hold the state from before mkdir. This also
      // catches a plain file where a folder is needed.
      if (!QFileInfo(root.filePath(relative)).isDir())
        return failure(Error::Write, entry.name, QStringLiteral("%1 is not a folder").arg(relative));
    }
    if (entry.directory)
      continue;
    const QString target = root.filePath(entry.name);
    if (QFileInfo(target).isSymLink())
      return failure(Error::UnsafeName, entry.name, QStringLiteral("%1: a link is in the way").arg(entry.name));
    const Result result = extractIndex(i, target, limits, &used);
    if (!result.ok())
      return result;
  }
  return {};
}

// budgetUsed is both read and raised here, and grows only when the file has reached its target.
Result Archive::extractIndex(int index, const QString &targetPath, const Limits &limits, qint64 *budgetUsed) {
  const Entry &entry = m_entries.at(index);
  const QString folder = QFileInfo(targetPath).absolutePath();

  // The cap on what this entry may inflate: its own stated size, the limits and the disk.
  qint64 cap = entry.size;
  auto tooLarge = [&](const QString &why) {
    return failure(Error::TooLarge, entry.name, QStringLiteral("%1: %2").arg(entry.name, why));
  };
  // A negative limit means no limit.
  if (limits.maxEntryBytes >= 0 && entry.size > limits.maxEntryBytes)
    return tooLarge(QStringLiteral("larger than allowed for one entry"));
  // With 70 bytes used and a limit of 100, an entry of 40 is refused before anything is written.
  if (limits.maxTotalBytes >= 0 && *budgetUsed + entry.size > limits.maxTotalBytes)
    return tooLarge(QStringLiteral("larger than allowed for the archive"));
  // Keeps the larger of the caller's reserve and the one from ReserveFor. An unknown volume gives
  // -1 and skips the check.
  const qint64 room = roomIn(folder, qMax(limits.keepFree, entry.size >= 0 ? ReserveFor(entry.size) : 0));
  if (room >= 0 && entry.size > room)
    return tooLarge(QStringLiteral("not enough free space (%1)").arg(RoomText(RoomFor(folder, entry.size))));

  zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(m_indexes.at(index)), 0);
  if (!file)
    return failure(Error::Inconsistent, entry.name,
                   QStringLiteral("%1: %2").arg(entry.name, QString::fromUtf8(zip_strerror(m_zip))));
  // Beside the target, so the rename stays within one folder.
  const QString part = AtomicReplace::BesidePath(targetPath, QStringLiteral("part"));
  QFile out(part);
  // NewOnly fails when the part file already exists instead of writing into it.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    zip_fclose(file);
    return failure(Error::Write, entry.name, QStringLiteral("Cannot write %1: %2").arg(part, out.errorString()));
  }

  Result result;
  QByteArray buffer(kChunk, Qt::Uninitialized);
  qint64 written = 0;
  for (;;) {
    // One byte more than the cap may come, which shows the stated size was a lie
    // without inflating further.
    const qint64 want = qMin<qint64>(kChunk, cap + 1 - written);
    // For a stated size of 10 the first read asks for 11. Once 10 bytes are in, the next asks for
    // 1: getting 0 is the normal end, getting 1 shows the entry is longer. Reading up to that end
    // also matters because libzip checks the CRC there.
    const zip_int64_t got = want > 0 ? zip_fread(file, buffer.data(), zip_uint64_t(want)) : 0;
    if (got < 0) {
      const int code = zip_error_code_zip(zip_file_get_error(file));
      result = failure(code == ZIP_ER_CRC ? Error::Crc : Error::Inconsistent, entry.name,
                       QStringLiteral("%1: %2").arg(entry.name, zipText(zip_file_get_error(file))));
      break;
    }
    if (got == 0) {
      // The data ended early, so the file would be cut short.
      if (written != entry.size)
        result = failure(Error::Inconsistent, entry.name,
                         QStringLiteral("%1: %2 bytes instead of the stated %3").arg(entry.name).arg(written).arg(entry.size));
      break;
    }
    // Looks at the first piece before any of it is written.
    if (written == 0 && !limits.requiredStart.isEmpty() &&
        !QByteArray::fromRawData(buffer.constData(), int(got)).startsWith(limits.requiredStart)) {
      result = failure(Error::Content, entry.name, QStringLiteral("%1: not the expected kind of file").arg(entry.name));
      break;
    }
    written += got;
    if (written > cap) {
      result = failure(Error::Inconsistent, entry.name,
                       QStringLiteral("%1: inflates past its stated size %2").arg(entry.name).arg(entry.size));
      break;
    }
    if (out.write(buffer.constData(), got) != got) {
      result = failure(Error::Write, entry.name, QStringLiteral("Cannot write %1: %2").arg(part, writeError(out, folder)));
      break;
    }
  }
  zip_fclose(file);
  // Data may still sit in the buffer, and close() returns no result, so a late write error has to
  // be caught here.
  if (result.ok() && !out.flush())
    result = failure(Error::Write, entry.name, QStringLiteral("Cannot write %1: %2").arg(part, writeError(out, folder)));
  out.close();
  // Permissions are set on the closed part file before the rename, so the target appears with them
  // already in place.
  if (result.ok()) {
    // Only the permission bits; at least the owner may read and write the file.
    QFile::setPermissions(part, limits.archivePermissions ? permissionsOf(entry.permissions | 0600)
                                                          : NewFilePermissions());
    QString error;
    if (!AtomicReplace::RenameOver(part, targetPath, &error))
      result = failure(Error::Write, entry.name, error);
  }
  // Every failure after the part file was created ends here, so no part file is meant to stay; a
  // failure before the rename leaves an existing target as it was.
  if (!result.ok()) {
    QFile::remove(part);
    return result;
  }
  *budgetUsed += written;
  return result;
}

} // namespace SafeExtract
