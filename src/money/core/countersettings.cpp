/*
 * Reads and stores the counter's settings as text values, with a default for each one that is
 * absent or unusable.
 */
#include "money/core/countersettings.h"

#include "common/settings.h"
#include "maintenance/core/settingsstore.h"

namespace Money {

// Persian digits are turned into ASCII ones before toInt, so "۱۲" gives 12. Empty text, -1 and 366
// give none.
std::optional<int> ParseDueDays(const QString &typed) {
  QString text = typed.trimmed();
  for (QChar &c : text)
    if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9)
      c = QChar(u'0' + (c.unicode() - 0x06F0));
  bool ok = false;
  const int days = text.toInt(&ok);
  if (!ok || days < 0 || days > 365)
    return std::nullopt;
  return days;
}

CounterSettings ReadCounterSettings() {
  CounterSettings s;
  s.chequeDueDays = ParseDueDays(TLib::ReadSetting(QStringLiteral("ChequeDueDays"))).value_or(7);
  // Only "0" switches this off, so an unset value means on; the next setting needs "1", so unset
  // means off.
  s.lowStockAtSignIn = TLib::ReadSetting(QStringLiteral("LowStockAtSignIn")).trimmed() != QLatin1String("0");
  s.quickSaleOfficial = TLib::ReadSetting(QStringLiteral("QuickSaleOfficial")).trimmed() == QLatin1String("1");
  return s;
}

// The days are written as given; the 0 to 365 range is applied when they are read.
void SaveCounterSettings(const CounterSettings &s) {
  SettingsStore::StoreValues({{QStringLiteral("ChequeDueDays"), QString::number(s.chequeDueDays)},
                              {QStringLiteral("LowStockAtSignIn"), s.lowStockAtSignIn ? QStringLiteral("1") : QStringLiteral("0")},
                              {QStringLiteral("QuickSaleOfficial"), s.quickSaleOfficial ? QStringLiteral("1") : QStringLiteral("0")}});
}

} // namespace Money
