/*
 * Checks the codes of the tax system and reads and stores the two settings of its page.
 * CodeProblem is the digit and length check that product IDs, branch codes and economic codes
 * share. The memory ID works as the switch: while it is blank no economic code is asked for, and
 * once it is set both SellerEconomicCodeProblem and SaveTaxSettings want one of 11 or 14 digits.
 */
#include "taxpayers/core/taxsettings.h"

#include "common/settings.h"
#include "common/taxrate.h"
#include "maintenance/core/settingsstore.h"
#include "taxpayers/core/taxid.h"
#include "taxpayers/core/taxpacket.h"

namespace Taxpayers {

QString PersianNumber(qint64 n) {
  QString s = QString::number(n);
  // Digits move by their distance from '0', so 7 becomes U+06F7; a minus sign stays as it is.
  for (QChar &c : s)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
      c = QChar(0x06F0 + (c.unicode() - '0'));
  return s;
}

std::optional<QString> CodeProblem(const QString &what, const QString &code, std::initializer_list<int> lengths) {
  // An empty code counts as not digits, and so do Persian digits, since the loop accepts '0' to
  // '9' alone. Twelve digits against {11, 14} pass here and are then reported by their length.
  bool digits = !code.isEmpty();
  for (const QChar c : code)
    digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  if (!digits)
    return what + QStringLiteral(" باید فقط رقم باشد");
  for (const int n : lengths)
    if (code.size() == n)
      return std::nullopt;
  return what + QLatin1Char(' ') + PersianNumber(code.size()) + QStringLiteral(" رقم است");
}

bool ProductIdAcceptable(const QString &productId) {
  return productId.isEmpty() || !CodeProblem(QString(), productId, {13});
}

std::optional<QString> OptionRateText(const QString &typed) {
  // Blank input gives an empty string, not none, so callers must keep "no own rate" apart from
  // "unreadable rate".
  if (typed.trimmed().isEmpty())
    return QString();
  const auto rate = TLib::ParseTaxRate(typed);
  if (!rate)
    return std::nullopt;
  return TLib::TaxRateText(*rate);
}

TaxSettings LoadTaxSettings() {
  return {TLib::ReadSetting(SettingName::MemoryId).trimmed(), TLib::ReadSetting(SettingName::BranchCode).trimmed()};
}

std::optional<QString> SellerEconomicCodeProblem(const QString &economicCode) {
  if (TLib::ReadSetting(SettingName::MemoryId).trimmed().isEmpty())
    return std::nullopt;
  if (economicCode.trimmed().isEmpty())
    return QStringLiteral("کد اقتصادی کسب‌وکار برای سامانه مودیان لازم است (۱۱ یا ۱۴ رقم)");
  return CodeProblem(QStringLiteral("کد اقتصادی کسب‌وکار"), economicCode.trimmed(), {11, 14});
}

QStringList SaveTaxSettings(const QString &memoryId, const QString &branchCode) {
  const QString memory = memoryId.trimmed().toUpper();
  const QString branch = branchCode.trimmed();
  QStringList problems;
  if (!memory.isEmpty() && !IsMemoryIdValid(memory))
    problems << QStringLiteral("شناسه یکتای حافظه مالیاتی ۶ نویسه از ۱ تا ۹ و حروف A D E F G H K M N O P R T W X Y Z است");
  if (!branch.isEmpty())
    if (const auto p = CodeProblem(QStringLiteral("کد شعبه"), branch, {4}))
      problems << *p;
  if (!memory.isEmpty()) {
    const QString economic = TLib::ReadSetting(SettingName::SellerEconomicCode).trimmed();
    if (economic.isEmpty())
      problems << QStringLiteral("کد اقتصادی کسب‌وکار را در برگه اطلاعات فردی وارد کنید (۱۱ یا ۱۴ رقم)");
    else if (const auto p = CodeProblem(QStringLiteral("کد اقتصادی کسب‌وکار"), economic, {11, 14}))
      problems << *p + QStringLiteral("؛ آن را در برگه اطلاعات فردی اصلاح کنید");
  }
  // Both values are stored together and after every check has run, so the user sees all problems
  // at once.
  if (problems.isEmpty())
    SettingsStore::StoreValues({{SettingName::MemoryId, memory}, {SettingName::BranchCode, branch}});
  return problems;
}

} // namespace Taxpayers
