// The program's own Solar Hijri (Shamsi) calendar module: Gregorian to Solar
// conversion, date texts, and the checks for typed dates and times.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

enum class CalendarKind : std::uint8_t { Shamsi = 0, Milady = 1 };

bool IsCalendarLeapYear(CalendarKind kind, quint16 year);
// Days in the month; 0 when the year is 0 or the month is outside 1..12.
quint16 CalendarMonthDays(CalendarKind kind, quint16 year, quint16 month);
bool IsCalendarDateValid(CalendarKind kind, quint16 year, quint16 month, quint16 day);
// Replaces a valid Gregorian date by its Solar date; false (values untouched) otherwise.
bool MiladyToShamsi(quint16 &year, quint16 &month, quint16 &day);
// The inverse, used by the date edit to place days on weekdays; false when invalid.
bool ShamsiToMilady(quint16 &year, quint16 &month, quint16 &day);
// yyyy<sep>mm<sep>dd with the regional date separator, or "" when the date is invalid.
QString ShamsiDateText(CalendarKind kind, quint16 year, quint16 month, quint16 day);
// Build-date form: always "/", year not padded. Throws ZvError on a non-numeric piece.
QString MiladyTextToShamsiText(const QString &miladyText);

// The regional date separator ShamsiDateText uses ("/" by default). Kept as a
// setting of the module so tests and the start-up can fix it.
QString CalendarDateSeparator();
void SetCalendarDateSeparator(const QString &separator);

namespace TLib {
QString ZvMiladyToShamsiStr(const QDateTime &dateTime);
// "ACCEPTED" or the Persian message; reads today's month and day from TodayDate.
// Throws ZvError("EConvertError") when a piece is not a decimal integer.
QString CheckDate(const QString &inputDate);
bool CheckTime(const QString &inputTime);
} // namespace TLib
