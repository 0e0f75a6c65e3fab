// The business's settings for the tax system and the checks of the codes the
// tax system takes, for the settings page, the editors and the packet.
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

namespace Taxpayers {

// A whole number in Persian digits, as the messages show it.
QString PersianNumber(qint64 n);

// "<what> ۱۰ رقم است" when the code is digits of another length than the ones
// allowed, "<what> باید فقط رقم باشد" when it is not digits; none when it fits.
std::optional<QString> CodeProblem(const QString &what, const QString &code, std::initializer_list<int> lengths);

// A goods option's product ID as the option editor takes it: empty, or the
// tax system's thirteen digits.
bool ProductIdAcceptable(const QString &productId);

// A goods option's own VAT rate as typed: empty (the business's TaxValue)
// gives "", a rate the shared reading takes gives its stored text; none otherwise.
std::optional<QString> OptionRateText(const QString &typed);

struct TaxSettings {
  QString memoryId;   // TaxMemoryId
  QString branchCode; // TaxBranchCode
};
TaxSettings LoadTaxSettings();

// The seller's economic code as the particulars page would store it: once a
// memory ID is set it must be 11 or 14 digits. None when it may be stored.
std::optional<QString> SellerEconomicCodeProblem(const QString &economicCode);

// Checks the page's values (an empty memory ID turns the tax system off) and
// stores them in one transaction, the memory ID in upper case. The problems in
// Persian, one each; nothing is stored when there is any. Throws ZvError on a
// database failure.
QStringList SaveTaxSettings(const QString &memoryId, const QString &branchCode);

} // namespace Taxpayers
