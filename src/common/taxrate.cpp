/*
 * Reads a typed percentage into an exact fraction and writes it back without floating point; scale
 * is a power of ten, which TaxRateText needs to recover the decimals.
 */
#include "common/taxrate.h"

#include "common/textchecks.h"

namespace TLib {

std::optional<TaxRate> ParseTaxRate(const QString &text) {
  const QString t = LatinDigits(text.trimmed());
  if (t.isEmpty())
    return std::nullopt;
  TaxRate rate;
  bool seenPoint = false;
  int decimals = 0;
  int digits = 0;
  for (const QChar c : t) {
    if (c == u'.' || c == QChar(0x066B)) {
      if (seenPoint)
        return std::nullopt;
      seenPoint = true;
      continue;
    }
    if (c < u'0' || c > u'9')
      return std::nullopt;
    if (seenPoint && ++decimals > kTaxRateDecimals)
      return std::nullopt;
    if (++digits > 15) // leading zeros only: 100 has three digits
      return std::nullopt;
    rate.numerator = rate.numerator * 10 + (c.unicode() - u'0');
    if (seenPoint)
      rate.scale *= 10;
  }
  // Compared in scaled units, so nothing is rounded: "100.01" gives 10001 against 100 * 100 and is
  // refused.
  if (digits == 0 || rate.numerator > 100 * rate.scale)
    return std::nullopt;
  return rate;
}

QString TaxRateText(const TaxRate &rate) {
  QString text = QString::number(rate.numerator / rate.scale);
  if (rate.scale > 1) {
    const int decimals = QString::number(rate.scale).size() - 1;
    // Zeros lost in the remainder are put back: 905 / 100 leaves 5, written "05", giving "9.05".
    text += QLatin1Char('.') + QString::number(rate.numerator % rate.scale).rightJustified(decimals, QLatin1Char('0'));
  }
  return text;
}

} // namespace TLib
