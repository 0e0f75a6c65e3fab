// Real ZIP archives for the extraction, backup and restore tests, written with
// libzip, including hostile ones: names and kinds as an attacker would store
// them, and byte patches for what libzip will not write (duplicates, wrong
// sizes and CRCs).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

struct ZipItem {
  enum Kind { File, Folder, Symlink, Device };
  QByteArray name; // stored as these bytes
  QByteArray data; // a link's target for Symlink
  Kind kind = File;
  bool encrypted = false;
  unsigned permissions = 0644;
};

// Writes the archive (Deflate); false when libzip refused something.
bool writeZip(const QString &path, const QList<ZipItem> &items);

// Replaces every occurrence of from by to (same length) in the file; the count.
int patchFile(const QString &path, const QByteArray &from, const QByteArray &to);
// Four bytes, little-endian, as ZIP headers store sizes and CRCs.
QByteArray le32(quint32 value);
// CRC-32 of the data as ZIP stores it.
quint32 zipCrc(const QByteArray &data);

// The bytes of a file (empty when unreadable).
QByteArray fileBytes(const QString &path);
// Writes the bytes (making the folders on the way) and gives the file the mode.
bool writeFileWithMode(const QString &path, const QByteArray &data,
                       QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner);
// Every file and folder below the folder, relative, sorted.
QStringList everythingBelow(const QString &folder);
// The inflated bytes of one entry of an archive (empty when missing).
QByteArray zipEntry(const QString &archive, const char *name);
