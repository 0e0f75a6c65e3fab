// Finding one goods option by what a shop has in hand: the code printed on the
// shelf or the barcode a scanner reads. Used wherever a code is typed in place
// of a name (the invoice editor's goods box, the goods search, a quick sale).
#pragma once

#include <QString>
#include <optional>

namespace TLib {

// What a line of an invoice needs of the option found.
struct OptionMatch {
  qint64 KalaOptionId = 0;
  std::optional<qint64> KalaId; // none for an option without goods
  QString KalaName;
  QString KalaOptionName;
  QString KalaOptionCode;
  QString BarCode;
  qint64 Price = 0;
};

// A code as typed or scanned: outer blanks dropped, Persian and Arabic-Indic
// digits as 0-9.
QString NormalizeOptionCode(const QString &codeOrBarcode);

// The one option whose barcode, or else whose code, is exactly the text
// (normalised as above). A barcode is looked at first, so a scanned barcode
// that happens to equal another option's code still finds its own option.
// None for an empty text, no match, or a text that several options carry
// (the caller then lets the user choose).
std::optional<OptionMatch> FindOptionByCode(const QString &codeOrBarcode);

// True for thirteen digits whose last is the EAN-13 check digit of the first
// twelve (weights 1 and 3 from the left, sum plus check a multiple of ten).
bool CheckEan13(const QString &digits);

// A barcode the option editor accepts: empty, or anything that is not thirteen
// digits (other symbologies carry their own checks), or a valid EAN-13.
bool BarcodeAcceptable(const QString &barcode);

} // namespace TLib
