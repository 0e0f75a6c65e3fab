/*
 * Finds a single option by barcode or code and checks EAN-13 barcodes. Lookup and check both pass
 * the text through NormalizeOptionCode first, so typed and scanned forms compare alike. A lookup
 * fetches up to two rows, because a second row is what shows that the text is ambiguous.
 */
#include "catalogue/core/optionlookup.h"

#include "common/records.h"
#include "common/textchecks.h"

#include <QSqlQuery>
#include <QVector>

namespace TLib {

namespace {

const char *const kMatchColumns =
    "SELECT o.KalaOptionId, o.KalaId, k.KalaName, o.KalaOptionName, o.KalaOptionCode, o.BarCode, o.Price "
    "FROM KalaOption o LEFT OUTER JOIN Kala k ON k.KalaId = o.KalaId ";

// At most two options the column equals the code in: enough to tell one from several.
QVector<OptionMatch> firstTwo(const char *where, const QString &code) {
  QSqlQuery q = PrepareAndRun(QLatin1String(kMatchColumns) + QLatin1String(where) + QLatin1String(" LIMIT 2"),
                              {code});
  QVector<OptionMatch> found;
  while (q.next()) {
    OptionMatch m;
    m.KalaOptionId = q.value(0).toLongLong();
    // An option without goods keeps KalaId unset, and its goods name comes out empty through the
    // outer join.
    if (!q.value(1).isNull())
      m.KalaId = q.value(1).toLongLong();
    m.KalaName = q.value(2).toString();
    m.KalaOptionName = q.value(3).toString();
    m.KalaOptionCode = q.value(4).toString();
    m.BarCode = q.value(5).toString();
    m.Price = q.value(6).toLongLong();
    found.append(m);
  }
  return found;
}

bool allDigits(const QString &text) {
  for (QChar c : text)
    if (c < u'0' || c > u'9')
      return false;
  return !text.isEmpty();
}

} // namespace

QString NormalizeOptionCode(const QString &codeOrBarcode) { return LatinDigits(TrimBlanks(codeOrBarcode)); }

std::optional<OptionMatch> FindOptionByCode(const QString &codeOrBarcode) {
  const QString code = NormalizeOptionCode(codeOrBarcode);
  if (code.isEmpty())
    return std::nullopt;
  // A barcode shared by two options is ambiguous; it does not fall through to the codes.
  QVector<OptionMatch> found = firstTwo("WHERE o.BarCode = ?", code);
  // Codes are tried only when no barcode matched at all.
  if (found.isEmpty())
    found = firstTwo("WHERE o.KalaOptionCode = ?", code);
  if (found.size() != 1)
    return std::nullopt;
  return found.first();
}

bool CheckEan13(const QString &digits) {
  if (digits.size() != 13 || !allDigits(digits))
    return false;
  int sum = 0;
  for (int i = 0; i < 12; ++i)
    sum += (digits.at(i).unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
  // Example: 1234567890128 sums to 26 + 3 * 22 = 92, so the check digit is 10 - 2 = 8. The outer %
  // 10 turns 10 into 0 when the sum ends in 0.
  return (10 - sum % 10) % 10 == digits.at(12).unicode() - u'0';
}

bool BarcodeAcceptable(const QString &barcode) {
  const QString code = NormalizeOptionCode(barcode);
  if (code.size() == 13 && allDigits(code))
    return CheckEan13(code);
  return true;
}

} // namespace TLib
