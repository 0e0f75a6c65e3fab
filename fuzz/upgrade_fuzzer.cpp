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
    const qsizetype at = script.indexOf(batch, from);
    if (at < 0)
      abort();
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
