/*
 * Spells a digit text in Persian words by cutting it into groups of three. NumberToWords trims and
 * checks the text, pads it with zeros and has ThreeDigitsToWords spell each nonzero group, which
 * its scale word follows. Both add a joiner after a part and cut the surplus last one off.
 */
#include "common/numberwords.h"

#include "common/textchecks.h"

namespace {

// Every yeh in these tables is Arabic yeh and every kaf is keheh, as printed.
const char *const kOnes[10] = {"صفر", "يک", "دو", "سه", "چهار", "پنج", "شش", "هفت", "هشت", "نه"};
const char *const kTens[10] = {"", "", "بيست", "سي", "چهل", "پنجاه", "شصت", "هفتاد", "هشتاد", "نود"};
const char *const kTeens[10] = {"ده",     "يازده",  "دوازده", "سيزده", "چهارده",
                                "پانزده", "شانزده", "هفده",   "هجده",  "نوزده"};
const char *const kHundreds[10] = {"",      "يکصد", "دويست", "سيصد",  "چهارصد",
                                   "پانصد", "ششصد", "هفتصد", "هشتصد", "نهصد"};
const char *const kScales[5] = {"", "هزار", "ميليون", "ميليارد", "تريليون"};

const QString kJoiner = QStringLiteral(" و ");

QString word(const char *utf8) {
  return QString::fromUtf8(utf8);
}

} // namespace

bool IsValidNumberText(const QString &text) {
  // Fifteen digits make five groups, as many as kScales has entries; a longer text would index
  // past its end.
  if (text.size() > 15)
    return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9')
      return false;
  return true;
}

QString ThreeDigitsToWords(int n) {
  QString words;
  const int h = n / 100;
  const int r = n % 100;
  if (h != 0)
    words += word(kHundreds[h]) + kJoiner;
  // Ten to nineteen are single words and end the number, so no joiner is left to cut. For 215, h
  // is 2 and r is 15, giving kHundreds[2], the joiner and kTeens[5].
  if (r >= 10 && r <= 19)
    return words + word(kTeens[r - 10]);
  if (r / 10 != 0)
    words += word(kTens[r / 10]) + kJoiner;
  if (r % 10 != 0)
    words += word(kOnes[r % 10]) + kJoiner;
  words.chop(kJoiner.size());
  return words;
}

QString NumberToWords(const QString &number) {
  QString digits = TLib::TrimBlanks(number);
  if (!IsValidNumberText(digits))
    return QStringLiteral("عدد مورد نظر بسيار بزرگ است و يا معتبر نيست");
  if (digits == QLatin1String("0"))
    return word(kOnes[0]);
  // "1234" becomes "001234", read as 001 and 234. An empty text becomes "000", whose only group is
  // skipped, so the result is empty.
  while (digits.isEmpty() || digits.size() % 3 != 0)
    digits.prepend(u'0');

  QString words;
  const int groups = digits.size() / 3;
  for (int g = 0; g < groups; ++g) {
    const int value = digits.mid(g * 3, 3).toInt();
    if (value == 0)
      continue;
    // The leftmost group has the highest scale: of the two groups in "001234", 001 gets scale 1
    // (thousand) and 234 gets scale 0, an empty word.
    const int scale = groups - 1 - g;
    words += ThreeDigitsToWords(value) + u' ' + word(kScales[scale]) + kJoiner;
  }
  // Drop the last joiner. When the last group is not zero the result keeps the
  // blank that stands before its empty scale word.
  words.chop(kJoiner.size());
  return words;
}
