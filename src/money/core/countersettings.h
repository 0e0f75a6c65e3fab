// The settings of the counter and the sign-in notices: how many days ahead
// the due cheques are shown (ChequeDueDays), whether the goods running out
// are shown at sign-in (LowStockAtSignIn) and whether quick sales are official
// (QuickSaleOfficial).
#pragma once

#include <QString>
#include <optional>

namespace Money {

struct CounterSettings {
  int chequeDueDays = 7;
  bool lowStockAtSignIn = true;
  bool quickSaleOfficial = false;
};

CounterSettings ReadCounterSettings();
// The days as typed: a whole number 0..365 (Persian digits allowed); none otherwise.
std::optional<int> ParseDueDays(const QString &typed);
// Stores all three in one transaction; throws ZvError on failure.
void SaveCounterSettings(const CounterSettings &settings);

} // namespace Money
