/*
 * Takes an invoice line from its inputs to its total: ComputeLine checks quantity, price and
 * discount, fixes the gross and the discount in Rials, and hands them to finish, which adds tax
 * and total. RepriceLine enters at finish with amounts already fixed, so both routes share one tax
 * rule. A refusal comes back as a LineCalc with ok false, a message and zero amounts. ParseAmount
 * stands apart and turns typed text into an integer; no state is kept between calls.
 */
#include "invoices/core/invoice_line.h"

#include <limits>

namespace Invoices {

namespace {

// 0-9 for ASCII, Persian (U+06F0..) and Arabic-Indic (U+0660..) digits; -1 otherwise.
int digitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9')
    return u - u'0';
  if (u >= 0x06F0 && u <= 0x06F9)
    return u - 0x06F0;
  if (u >= 0x0660 && u <= 0x0669)
    return u - 0x0660;
  return -1;
}

// Marks are skipped wherever they stand, so "1,2 3" reads as 123. The last three codes are
// invisible joiner and direction marks. A dot is not among them, so "1.5" is Invalid.
bool isGroupingMark(QChar c) {
  const char16_t u = c.unicode();
  return u == u',' || u == 0x066C /* Arabic thousands separator */ || u == 0x060C /* Arabic comma */ ||
         c.isSpace() || u == 0x200C || u == 0x200F || u == 0x200E;
}

LineCalc refuse(const QString &message) {
  LineCalc result;
  result.message = message;
  return result;
}

// Tax and total of amounts whose gross and discount are set.
LineCalc finish(LineAmounts a, bool official, const TaxRate &rate) {
  const qint64 base = a.SumPrice - a.Takhfif; // 0 <= Takhfif <= SumPrice: no overflow
  a.Tax = 0;
  if (official) {
    const std::optional<qint64> tax = TaxOf(base, rate);
    if (!tax)
      return refuse(Msg::TooLarge);
    a.Tax = *tax;
  }
  if (__builtin_add_overflow(base, a.Tax, &a.TotalPrice))
    return refuse(Msg::TooLarge);
  LineCalc result;
  result.ok = true;
  result.amounts = a;
  return result;
}

} // namespace

ParsedAmount ParseAmount(const QString &text) {
  ParsedAmount result;
  bool negative = false;
  bool any = false;
  quint64 value = 0;
  const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max());
  for (QChar c : text) {
    if (isGroupingMark(c))
      continue;
    // A minus counts once and only before the first digit; "5-" and "--5" fall through to
    // digitValue and are Invalid.
    if (c == u'-' && !any && !negative) {
      negative = true;
      continue;
    }
    const int d = digitValue(c);
    if (d < 0) {
      result.status = ParsedAmount::Invalid;
      return result;
    }
    any = true;
    value = value * 10 + static_cast<quint64>(d);
    if (value > limit) {
      result.status = ParsedAmount::Invalid;
      return result;
    }
  }
  // Without a digit, "" and "," are Empty, but a lone "-" is Invalid.
  if (!any) {
    result.status = negative ? ParsedAmount::Invalid : ParsedAmount::Empty;
    return result;
  }
  result.status = ParsedAmount::Ok;
  result.value = negative ? -static_cast<qint64>(value) : static_cast<qint64>(value);
  return result;
}

// 25 / 10 leaves q = 2, r = 5, an exact half, and stays at the even 2; 35 / 10 goes from 3 to 4.
qint64 DivideHalfEven(qint64 num, qint64 den) {
  const qint64 q = num / den;
  const qint64 r = num % den;
  // Compare 2r with den without doubling r (r < den, so den - r > 0).
  if (r > den - r)
    return q + 1;
  if (r == den - r)
    return q + (q & 1);
  return q;
}

// The rate is a percentage held as numerator / scale, hence the extra 100 in the denominator. Base
// 150 at 9 / 1 gives 1350 / 100 = 13.5, rounded to 14.
std::optional<qint64> TaxOf(qint64 base, const TaxRate &rate) {
  if (base < 0 || rate.numerator < 0 || rate.scale <= 0)
    return std::nullopt;
  qint64 product = 0;
  qint64 denominator = 0;
  if (__builtin_mul_overflow(base, rate.numerator, &product) ||
      __builtin_mul_overflow(rate.scale, qint64(100), &denominator))
    return std::nullopt;
  return DivideHalfEven(product, denominator);
}

LineCalc ComputeLine(qint64 price, qint64 number, qint64 discount, DiscountUnit unit, bool official,
                     const TaxRate &rate) {
  if (number <= 0)
    return refuse(Msg::QuantityNotPositive);
  if (number > std::numeric_limits<qint32>::max())
    return refuse(Msg::QuantityTooLarge);
  if (price < 0)
    return refuse(Msg::PriceInvalid);
  if (discount < 0)
    return refuse(Msg::DiscountInvalid);
  LineAmounts a;
  a.Price = price;
  a.Number = number;
  if (__builtin_mul_overflow(price, number, &a.SumPrice))
    return refuse(Msg::TooLarge);
  // The cap of 100 keeps the discount within the gross, which finish relies on. A gross of 999 at
  // 15 per cent gives 14985 / 100 = 149.
  if (unit == DiscountUnit::Percent) {
    if (discount > 100)
      return refuse(Msg::DiscountAbove100);
    qint64 product = 0;
    if (__builtin_mul_overflow(a.SumPrice, discount, &product))
      return refuse(Msg::TooLarge);
    a.Takhfif = product / 100; // non-negative: truncation toward zero
  } else {
    if (discount > a.SumPrice)
      return refuse(Msg::DiscountAboveGross);
    a.Takhfif = discount;
  }
  return finish(a, official, rate);
}

// Starts from the stored SumPrice and Takhfif, so a percentage discount stays at the Rials it once
// came to.
LineCalc RepriceLine(const LineAmounts &amounts, bool official, const TaxRate &rate) {
  return finish(amounts, official, rate);
}

} // namespace Invoices
