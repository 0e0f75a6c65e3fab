/*
 * Builds ZIP archives through libzip, reads entries back, and writes or alters plain files on
 * disk. writeZip adds each item, then sets its Unix mode, compression and encryption through the
 * index libzip returned; the archive reaches the disk only when zip_close succeeds. patchFile
 * works on the raw bytes of a finished file, for which le32 and zipCrc compute values in the form
 * ZIP headers hold. The functions share no state, and failures come back as false, -1 or an empty
 * result.
 */
#include "ziptestfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace {
// File type bits of a Unix mode, in octal; writeZip joins one of them with the item's permissions.
const unsigned kLinkType = 0120000;
const unsigned kCharDeviceType = 0020000;
const unsigned kFolderType = 0040000;
const unsigned kFileType = 0100000;
} // namespace

bool writeZip(const QString &path, const QList<ZipItem> &items) {
  int code = 0;
  zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip)
    return false;
  bool ok = true;
  for (const ZipItem &item : items) {
    zip_int64_t index = -1;
    if (item.kind == ZipItem::Folder) {
      index = zip_dir_add(zip, item.name.constData(), ZIP_FL_ENC_RAW);
    } else {
      // libzip keeps the buffer until zip_close: a copy owned by the source.
      void *copy = malloc(size_t(qMax<qsizetype>(1, item.data.size())));
      memcpy(copy, item.data.constData(), size_t(item.data.size()));
      // The last argument makes libzip release the buffer with free(), so it has to come from
      // malloc().
      zip_source_t *source = zip_source_buffer(zip, copy, zip_uint64_t(item.data.size()), 1);
      index = zip_file_add(zip, item.name.constData(), source, ZIP_FL_ENC_RAW);
      // A successful add hands the source to the archive; only after a failed one must it be freed
      // here, which frees the copy too.
      if (index < 0)
        zip_source_free(source);
    }
    if (index < 0) {
      ok = false;
      break;
    }
    unsigned type = kFileType;
    if (item.kind == ZipItem::Folder)
      type = kFolderType;
    else if (item.kind == ZipItem::Symlink)
      type = kLinkType;
    else if (item.kind == ZipItem::Device)
      type = kCharDeviceType;
    // ZIP keeps the Unix mode in the upper 16 bits of the external attributes: a file with 0644
    // gives 0100644 octal, 0x81A4, stored as 0x81A40000.
    zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                     zip_uint32_t(type | item.permissions) << 16);
    if (item.kind != ZipItem::Folder)
      zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    if (item.encrypted && zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_AES_256, "secret") < 0) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    zip_discard(zip);
    return false;
  }
  // A failed zip_close leaves the handle open, so it still has to be discarded.
  if (zip_close(zip) < 0) {
    zip_discard(zip);
    return false;
  }
  return true;
}

QByteArray fileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray zipEntry(const QString &archive, const char *name) {
  int err = 0;
  zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
  if (!z)
    return {};
  QByteArray out;
  zip_stat_t st;
  if (zip_stat(z, name, 0, &st) == 0) {
    if (zip_file_t *f = zip_fopen(z, name, 0)) {
      out.resize(qsizetype(st.size));
      zip_fread(f, out.data(), st.size);
      zip_fclose(f);
    }
  }
  zip_close(z);
  return out;
}

int patchFile(const QString &path, const QByteArray &from, const QByteArray &to) {
  QByteArray bytes = fileBytes(path);
  int count = 0;
  // The search goes on behind the inserted bytes, so a replacement is not matched again: "aa" to
  // "ab" turns "aaaa" into "abab" and counts 2.
  for (qsizetype at = bytes.indexOf(from); at >= 0; at = bytes.indexOf(from, at + to.size())) {
    bytes.replace(at, from.size(), to);
    ++count;
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    return -1;
  return count;
}

QByteArray le32(quint32 value) {
  QByteArray bytes(4, '\0');
  // Lowest byte first: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i)
    bytes[i] = char((value >> (8 * i)) & 0xff);
  return bytes;
}

quint32 zipCrc(const QByteArray &data) {
  quint32 crc = 0xffffffffu;
  for (const char byte : data) {
    crc ^= quint8(byte);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch. Empty data skips both loops and gives 0.
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool writeFileWithMode(const QString &path, const QByteArray &data, QFile::Permissions mode) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
    return false;
  // The mode is set last, so even one without write permission can be given to a file that was
  // just filled.
  file.close();
  return file.setPermissions(mode);
}

QStringList everythingBelow(const QString &folder) {
  QStringList found;
  // Hidden and System bring in dot files and broken links. Links to folders are listed but not
  // followed.
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    found << QDir(folder).relativeFilePath(it.next());
  found.sort();
  return found;
}
