// Reading ZIP archives that may be hostile. The ZIP library hands names, modes
// and sizes through as the archive states them, so everything is checked here
// before a byte is written: an archive with any unsafe entry is refused as a
// whole; an entry is written to a temporary file, inflating no more bytes than
// it states and than the limits and the free space allow, its CRC checked, and
// only then renamed into place; only permission bits are kept.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

typedef struct zip zip_t;

namespace SafeExtract {

enum class Error {
  None,
  Open,         // not a readable ZIP archive
  UnsafeName,   // absolute, "..", ".", empty component, backslash, drive letter, control character
  NotUtf8,      // the name is not UTF-8
  Link,         // a symbolic link entry
  Device,       // a device, pipe or socket entry
  Encrypted,    // an encrypted entry
  Unsupported,  // a compression method this build cannot inflate
  Duplicate,    // two entries of one name (also when only the case differs)
  TooLarge,     // more bytes than the limits or the free space allow
  Inconsistent, // inflates to another size than stated, or unreadable data
  Crc,          // the data does not match its CRC
  Missing,      // the entry asked for is not in the archive
  Write,        // the file could not be written
  Content,      // the entry does not begin as its kind of file must
};

struct Limits {
  qint64 maxEntryBytes = -1; // inflated bytes of one entry; < 0: no cap of its own
  qint64 maxTotalBytes = -1; // inflated bytes of one extraction; < 0: no cap of its own
  qint64 keepFree = 32ll * 1024 * 1024; // room the extraction leaves on the disk
  // The entry's permission bits go to the written file; otherwise it gets the
  // mode of any new file of this program (NewFilePermissions).
  bool archivePermissions = true;
  // When not empty, the entry must begin with these bytes: checked on the first
  // bytes inflated, before anything more is inflated or written.
  QByteArray requiredStart;
};

// Free space: what a write of `bytes` needs on a disk is the bytes plus a
// reserve proportionate to them (a quarter, at least 1 MiB), so a small file
// fits on a nearly full disk and a large one leaves room for the rest.
qint64 ReserveFor(qint64 bytes);
struct Room {
  bool enough = true; // also when the free space cannot be read
  qint64 needed = 0;  // bytes plus the reserve
  qint64 free = -1;   // bytes free for the user; -1 unknown
};
Room RoomFor(const QString &folder, qint64 bytes);
// "needed 12.5 MB, free 3.0 MB" for messages and the log.
QString RoomText(const Room &room);
// The disk of folder has (almost) nothing left: a failed write there is a full disk.
bool DiskFull(const QString &folder);

// The mode a file this program creates gets (read and write for the owner, and
// what the process's file-creation mask allows the others).
QFileDevice::Permissions NewFilePermissions();

struct Entry {
  QString name; // as stored, "/" between folders, no trailing "/"
  bool directory = false;
  qint64 size = 0; // stated inflated size
  QDateTime modified;
  quint32 permissions = 0; // unix permission bits (0 when the archive has none)
};

struct Result {
  Error error = Error::None;
  QString entry; // the entry concerned
  QString text;  // what went wrong, for the log and the message
  bool ok() const { return error == Error::None; }
};

// The name of an entry is safe to place below a folder: relative, "/"-separated,
// no empty, "." or ".." component, no backslash, drive letter or control character.
bool IsSafeName(const QString &name);

class Archive {
public:
  Archive() = default;
  ~Archive();
  Archive(const Archive &) = delete;
  Archive &operator=(const Archive &) = delete;

  // Opens the archive and checks every entry (name, kind, encryption, method,
  // duplicates). A refused archive stays closed.
  Result open(const QString &path);
  const QList<Entry> &entries() const { return m_entries; }
  // The entry of that exact name, or null.
  const Entry *find(const QString &name) const;

  // Writes the named file entry to targetPath (a temporary file beside it is
  // renamed when complete and checked). Nothing is left behind on failure.
  Result extract(const QString &name, const QString &targetPath, const Limits &limits);
  // Writes every entry below folder, creating folders. Files already written
  // stay when a later entry fails; the caller extracts into a fresh folder.
  Result extractAll(const QString &folder, const Limits &limits);

private:
  Result extractIndex(int index, const QString &targetPath, const Limits &limits, qint64 *budgetUsed);

  zip_t *m_zip = nullptr;
  QString m_path;
  QList<Entry> m_entries;
  QList<qint64> m_indexes; // archive index of each entry
};

} // namespace SafeExtract
