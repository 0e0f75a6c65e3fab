// libFuzzer target for the number words printed on invoices. A tool, not part of
// the build or of CI: see build.sh beside this file.
//
// The input is taken as a number text. Valid texts must give words that read back
// to the same number (a small reader below, independent of the writer); any other
// text must give the fixed refusal.
#include "common/numberwords.h"
#include "common/textchecks.h"

#include <QHash>
#include <QStringList>
#include <cstdlib>

namespace {

const QString kRefusal = QStringLiteral("عدد مورد نظر بسيار بزرگ است و يا معتبر نيست");

// Reads the words back into a number; -1 when a word is unknown.
qint64 readWords(const QString &words) {
  static const QHash<QString, int> units = [] {
    QHash<QString, int> u;
    const char *const ones[] = {"صفر", "يک", "دو", "سه", "چهار", "پنج", "شش", "هفت", "هشت", "نه"};
    const char *const teens[] = {"ده", "يازده", "دوازده", "سيزده", "چهارده", "پانزده", "شانزده", "هفده", "هجده", "نوزده"};
    const char *const tens[] = {"بيست", "سي", "چهل", "پنجاه", "شصت", "هفتاد", "هشتاد", "نود"};
    const char *const hundreds[] = {"يکصد", "دويست", "سيصد", "چهارصد", "پانصد", "ششصد", "هفتصد", "هشتصد", "نهصد"};
    for (int i = 0; i < 10; ++i)
      u.insert(QString::fromUtf8(ones[i]), i), u.insert(QString::fromUtf8(teens[i]), 10 + i);
    for (int i = 0; i < 8; ++i)
      u.insert(QString::fromUtf8(tens[i]), 20 + 10 * i);
    for (int i = 0; i < 9; ++i)
      u.insert(QString::fromUtf8(hundreds[i]), 100 * (i + 1));
    return u;
  }();
  static const QHash<QString, qint64> scales = {{QString::fromUtf8("هزار"), 1000LL},
                                                {QString::fromUtf8("ميليون"), 1000000LL},
                                                {QString::fromUtf8("ميليارد"), 1000000000LL},
                                                {QString::fromUtf8("تريليون"), 1000000000000LL}};
  qint64 total = 0, group = 0;
  for (const QString &w : words.split(u' ', Qt::SkipEmptyParts)) {
    if (w == QString::fromUtf8("و"))
      continue;
    if (units.contains(w))
      group += units.value(w);
    else if (scales.contains(w))
      total += group * scales.value(w), group = 0;
    else
      return -1;
  }
  return total + group;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
  const QString words = NumberToWords(text);
  const QString digits = TLib::TrimBlanks(text);
  if (!IsValidNumberText(digits)) {
    if (words != kRefusal)
      abort();
    return 0;
  }
  const qint64 expected = digits.isEmpty() ? 0 : digits.toLongLong();
  if (words.isEmpty() && expected != 0)
    abort();
  if (!words.isEmpty() && readWords(words) != expected)
    abort(); // the words say another number
  return 0;
}
