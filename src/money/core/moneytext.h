// Texts of money and dates shared by the payment, cheque and report pieces.
#pragma once

#include <QString>

namespace Money {

// 1234567 -> "1,234,567" (a minus sign kept).
QString GroupedAmount(qint64 amount);

// A whole Solar date "yyyy/mm/dd" that exists in the calendar.
bool ValidSolarDate(const QString &date);

// The Solar date days after (or, negative, before) the given one; empty when
// the date is not valid.
QString AddDays(const QString &solarDate, int days);

// Days from one Solar date to another (negative when "to" is earlier); 0 when
// either is not valid.
int DaysBetween(const QString &from, const QString &to);

} // namespace Money
