// The tax rate of official invoices (the TaxValue setting): one reading of the
// text for the settings window that stores it and the invoice lines that use
// it, so that every rate the settings store is one every invoice accepts.
#pragma once

#include <QString>
#include <optional>

namespace TLib {

// A rate in per cent as numerator / scale ("9.5" is 95 / 10).
struct TaxRate {
  qint64 numerator = 0;
  qint64 scale = 1;
};

// The most decimals a rate may have: the tax system takes no more.
constexpr int kTaxRateDecimals = 2;

// A rate from 0 to 100 with at most two decimals. ASCII, Persian and
// Arabic-Indic digits; "." or the Arabic decimal separator (U+066B) as the
// decimal point; blanks around are ignored. None for anything else (empty,
// negative, above 100, more decimals, other signs).
std::optional<TaxRate> ParseTaxRate(const QString &text);

// The rate as it is stored: ASCII digits and "." ("٥٫٥" -> "5.5", "9." -> "9",
// "09" -> "9"); the decimals typed are kept ("9.50" stays "9.50").
QString TaxRateText(const TaxRate &rate);

} // namespace TLib
