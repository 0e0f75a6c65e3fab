/*
 * Adds a pair of invisible isolate marks around non-empty text, prefixes bare IBAN digits without
 * marking them, and strips direction marks again.
 */
#include "common/bidi.h"

namespace TLib {

namespace {
constexpr char16_t kLri = 0x2066;
constexpr char16_t kPdi = 0x2069;

// Also matches single marks and overrides, not just the isolates added here.
bool isDirectionMark(char16_t u) {
  return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}
} // namespace

QString IsolateLtr(const QString &text) {
  if (text.isEmpty())
    return text;
  return QChar(kLri) + text + QChar(kPdi);
}

QString IbanText(const QString &storedDigits) {
  const QString digits = storedDigits.trimmed();
  if (digits.isEmpty())
    return QString();
  bool allDigits = digits.size() == 24;
  // Only ASCII digits count, so 24 Persian digits come back without the prefix.
  for (QChar c : digits)
    allDigits = allDigits && c >= u'0' && c <= u'9';
  return allDigits ? QStringLiteral("IR") + digits : digits;
}

QString WithoutDirectionMarks(QString text) {
  text.removeIf([](QChar c) { return isDirectionMark(c.unicode()); });
  return text;
}

} // namespace TLib
