// libFuzzer target for the splitter that cuts upgrade scripts into batches at
// GO lines. A tool, not part of the build or of CI: see build.sh beside this file.
//
// The batches must be pieces of the script, in order, without overlap; what lies
// between two batches is only blanks and GO lines; and a script with no line
// reading GO comes back whole.
#include "updater/core/dbupgrade.h"

#include <cstdlib>

namespace {

bool onlyGoLinesAndBlanks(QStringView gap) {
  for (QStringView line : gap.split(u'\n')) {
    const QStringView t = line.trimmed();
    if (!t.isEmpty() && t != QLatin1String("GO"))
      return false;
  }
  return true;
}

bool endsBatch(const QString &s, qsizetype at) {
  if (at == s.size())
    return true;
  const qsizetype end = s.indexOf(u'\n', at);
  return QStringView(s).mid(at, end < 0 ? -1 : end - at).trimmed() == QLatin1String("GO");
}

bool hasGoLine(const QString &s) {
  for (QStringView line : QStringView(s).split(u'\n'))
    if (line.trimmed() == QLatin1String("GO"))
      return true;
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString script = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
  const QStringList batches = DbUpgrade::SplitBatches(script);
  qsizetype from = 0;
  for (const QString &batch : batches) {
    if (batch.trimmed().isEmpty())
      abort();
    // A batch starts at a line start and ends at the end or before a GO line; the
    // lines passed over before it may only be GO or blank.
    qsizetype at = from;
    while (!QStringView(script).mid(at).startsWith(batch) || !endsBatch(script, at + batch.size())) {
      const qsizetype end = script.indexOf(u'\n', at);
      if (end < 0)
        abort(); // the batch is not a piece of the script
      at = end + 1;
    }
    if (!onlyGoLinesAndBlanks(QStringView(script).mid(from, at - from)))
      abort(); // text was dropped between batches
    from = at + batch.size();
  }
  if (!onlyGoLinesAndBlanks(QStringView(script).mid(from)))
    abort();
  if (!hasGoLine(script) && !script.trimmed().isEmpty() && (batches.size() != 1 || batches[0] != script))
    abort();
  return 0;
}
