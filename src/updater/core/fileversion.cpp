#include "updater/core/fileversion.h"

#include <QFile>
#include <QRegularExpression>

namespace FileVersion {

namespace {
// Spelled in two parts so that this reader's own program file holds the
// search text only inside the marker it carries.
QByteArray prefix() { return QByteArray("PelarinFile") + QByteArray("Version="); }
} // namespace

QString FromBytes(const QByteArray &bytes) {
  static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){3}$"));
  const QByteArray key = prefix();
  for (qsizetype at = bytes.indexOf(key); at >= 0; at = bytes.indexOf(key, at + 1)) {
    const qsizetype start = at + key.size();
    const qsizetype end = bytes.indexOf(';', start);
    if (end < 0 || end - start > 40)
      continue;
    const QString text = QString::fromLatin1(bytes.mid(start, end - start));
    if (dotted.match(text).hasMatch())
      return text;
  }
  return {};
}

QString Read(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // Program files are a few tens of MiB at most; read in pieces with an overlap
  // so a marker across two pieces is still found.
  const qsizetype piece = 4 << 20;
  const qsizetype overlap = 64;
  QByteArray carry;
  for (;;) {
    const QByteArray chunk = file.read(piece);
    if (chunk.isEmpty())
      return {};
    const QByteArray window = carry + chunk;
    const QString found = FromBytes(window);
    if (!found.isEmpty())
      return found;
    carry = window.right(overlap);
  }
}

QByteArray MarkerText(const QString &version) { return prefix() + version.toLatin1() + ';'; }

} // namespace FileVersion

namespace FileVersion {
QString CarriedText(int major, int minor, int release, int build) {
  if (build > 10) {
    release += build / 10;
    build %= 10;
  }
  if (release > 10) {
    minor += release / 10;
    release %= 10;
  }
  return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}
} // namespace FileVersion
