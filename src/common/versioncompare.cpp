/*
 * Reads two dotted version texts into lists of 64-bit integers and lets the first differing
 * position decide.
 */
#include "common/versioncompare.h"

#include <QStringList>
#include <QVector>

namespace {

// An optional sign and ASCII digits, nothing else (no blanks, no line breaks).
bool readParts(const QString &version, QVector<qint64> &parts) {
  const QStringList texts = version.split(u'.');
  for (const QString &text : texts) {
    const int start = (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
    // Refuses a lone sign and the empty part that "1..2" or an empty version yields.
    if (text.size() == start)
      return false;
    for (int i = start; i < text.size(); ++i)
      if (text[i] < u'0' || text[i] > u'9')
        return false;
    // The characters are already known to be digits, so the conversion can fail only on a number
    // too large for 64 bits.
    bool ok = false;
    parts.append(text.toLongLong(&ok, 10));
    if (!ok)
      return false;
  }
  return true;
}

} // namespace

bool IsNewerVersion(const QString &latest, const QString &current, bool *ok) {
  QVector<qint64> latestParts;
  QVector<qint64> currentParts;
  const bool readable = readParts(latest, latestParts) && readParts(current, currentParts);
  if (ok)
    *ok = readable;
  if (!readable)
    return false;
  const int count = qMax(latestParts.size(), currentParts.size());
  for (int i = 0; i < count; ++i) {
    const qint64 l = i < latestParts.size() ? latestParts[i] : 0;
    const qint64 c = i < currentParts.size() ? currentParts[i] : 0;
    // "1.10" against "1.9.5" ends at the second part, since 10 > 9; "1.2" against "1.2.0" never
    // differs and gives false.
    if (l != c)
      return l > c;
  }
  return false;
}

QString VersionText(int major, int minor, int release, int build) {
  return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}
