/*
 * Converts dates between the Gregorian and Solar calendars through one shared day count, formats
 * them and judges typed dates and times. MiladyToShamsi splits the count into Solar year, month
 * and day, while ShamsiToMilady builds it and lets QDate find the Gregorian date. Both validate
 * first and write to their reference arguments only on success, which the text functions rely on.
 * The typed-text checks in TLib work by character position and carry their own limits. The one
 * changeable state kept here is the date separator.
 */
#include "common/calendar.h"

#include "common/appvalues.h"
#include "common/textchecks.h"
#include "common/zverror.h"

#include <QDate>

namespace {

const quint16 kShamsiMonthDays[12] = {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 29};
const quint16 kMiladyMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int kMiladyDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Days in one 33-year Solar cycle and in one 4-year block of it.
const qint64 kDaysPerCycle = 12053;
// Eight blocks of 1461 days make 11688, and the 365 days left to reach 12053 are a single common
// year closing the cycle.
const qint64 kDaysPerBlock = 1461;

// The separator is created on first use, so it is ready even for a call made while other statics
// are being initialized. The setter writes through the returned reference.
QString &separatorStore() {
  static QString separator = QStringLiteral("/");
  return separator;
}

// The day number both directions of the conversion share: the Gregorian date
// counted from an epoch that puts Farvardin 1 of Solar year -1595 at day 0.
qint64 miladyDayNumber(int gy, int gm, int gd) {
  // From March on the next year is used, so a year's own leap day counts only once February is
  // over: for 2000, (gy2 + 3) / 4 is 500 in January and 501 in March.
  const qint64 gy2 = gm > 2 ? gy + 1 : gy;
  return 355666 + 365LL * gy + (gy2 + 3) / 4 - (gy2 + 99) / 100 + (gy2 + 399) / 400 + gd +
         kMiladyDaysBeforeMonth[gm - 1];
}

// The same day number for a Solar date, built the way MiladyToShamsi takes it
// apart: 33-year cycles, 4-year blocks whose first year has the leap day, days.
qint64 shamsiDayNumber(int jy, int jm, int jd) {
  const qint64 y = jy + 1595;
  const qint64 inCycle = y % 33;
  const qint64 inBlock = inCycle % 4;
  qint64 days = kDaysPerCycle * (y / 33) + kDaysPerBlock * (inCycle / 4);
  // The first year of a block has 366 days, so later years start one day further on: the fourth
  // begins at 365 * 3 + 1 = 1096.
  if (inBlock > 0)
    days += 365 * inBlock + 1;
  // Six months of 31 days make 186, then 30 for each month after them. The length of month 12
  // plays no part because no month follows it.
  days += jm <= 6 ? (jm - 1) * 31 : 186 + (jm - 7) * 30;
  return days + jd - 1;
}

// Reads one piece of a date or time text as a decimal integer: an optional sign
// and ASCII digits, nothing else. The empty piece is 0 only where the caller
// allows it.
int readDecimal(const QString &piece, bool emptyIsZero) {
  if (piece.isEmpty() && emptyIsZero)
    return 0;
  bool ok = false;
  int value = 0;
  // The characters are checked before toInt because toInt would accept surrounding blanks. A lone
  // sign fails the size test, and a number too large for int leaves ok false, so both end in the
  // throw.
  const int start = (!piece.isEmpty() && (piece[0] == u'-' || piece[0] == u'+')) ? 1 : 0;
  bool digitsOnly = piece.size() > start;
  for (int i = start; i < piece.size() && digitsOnly; ++i)
    digitsOnly = piece[i] >= u'0' && piece[i] <= u'9';
  if (digitsOnly)
    value = piece.toInt(&ok, 10);
  if (!ok)
    throw ZvError(QString::fromLatin1(ZvErrorClass::Convert),
                  QStringLiteral("'%1' is not a valid integer value").arg(piece));
  return value;
}

// The piece at 1-based characters [from, from + length), shorter or empty when
// the text ends before it.
QString piece(const QString &text, int from, int length) {
  return text.mid(from - 1, length);
}

QString twoDigits(int value) {
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

const QString kAccepted = QStringLiteral("ACCEPTED");

} // namespace

QString CalendarDateSeparator() {
  return separatorStore();
}

void SetCalendarDateSeparator(const QString &separator) {
  separatorStore() = separator;
}

bool IsCalendarLeapYear(CalendarKind kind, quint16 year) {
  if (kind == CalendarKind::Milady)
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Eight remainders, matching the eight blocks of the day count; changing one side alone would
  // make the conversions disagree with the month lengths. For example 1403 % 33 = 17 is a leap
  // year.
  switch (year % 33) {
  case 1:
  case 5:
  case 9:
  case 13:
  case 17:
  case 22:
  case 26:
  case 30:
    return true;
  default:
    return false;
  }
}

// The tables hold common-year lengths and the leap day is added here: month 12 of Solar 1403 gives
// 29 + 1 = 30.
quint16 CalendarMonthDays(CalendarKind kind, quint16 year, quint16 month) {
  if (year == 0 || month < 1 || month > 12)
    return 0;
  const bool milady = kind == CalendarKind::Milady;
  quint16 days = milady ? kMiladyMonthDays[month - 1] : kShamsiMonthDays[month - 1];
  const quint16 leapMonth = milady ? 2 : 12;
  if (month == leapMonth && IsCalendarLeapYear(kind, year))
    ++days;
  return days;
}

bool IsCalendarDateValid(CalendarKind kind, quint16 year, quint16 month, quint16 day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= CalendarMonthDays(kind, year, month);
}

// Takes the largest units off first. For 2000-01-01 the day number is 1086152: 90 cycles lead to
// year 1375 with 1382 days left, which come to 1378/10/11.
bool MiladyToShamsi(quint16 &year, quint16 &month, quint16 &day) {
  if (!IsCalendarDateValid(CalendarKind::Milady, year, month, day))
    return false;
  qint64 days = miladyDayNumber(year, month, day);
  qint64 jy = -1595 + 33 * (days / kDaysPerCycle);
  days %= kDaysPerCycle;
  jy += 4 * (days / kDaysPerBlock);
  days %= kDaysPerBlock;
  // Days 0 to 365 belong to the block's 366-day first year. Beyond it that extra day is dropped
  // before dividing: 1382 gives 1381 / 365 = 3 more years and day 286.
  if (days > 365) {
    jy += (days - 1) / 365;
    days = (days - 1) % 365;
  }
  // Gregorian dates before Farvardin 1 of year 1 (622-03-21) have no Solar
  // year the 16-bit values can hold.
  if (jy < 1)
    return false;
  year = static_cast<quint16>(jy);
  // Day 286 is 100 days past the first six months, hence month 7 + 3 = 10 and day 1 + 10 = 11.
  if (days < 186) {
    month = static_cast<quint16>(1 + days / 31);
    day = static_cast<quint16>(1 + days % 31);
  } else {
    month = static_cast<quint16>(7 + (days - 186) / 30);
    day = static_cast<quint16>(1 + (days - 186) % 30);
  }
  return true;
}

bool ShamsiToMilady(quint16 &year, quint16 &month, quint16 &day) {
  if (!IsCalendarDateValid(CalendarKind::Shamsi, year, month, day))
    return false;
  // Anchor the shared day number on the Julian day of one known date.
  static const qint64 julianOffset = QDate(2000, 1, 1).toJulianDay() - miladyDayNumber(2000, 1, 1);
  const QDate date = QDate::fromJulianDay(shamsiDayNumber(year, month, day) + julianOffset);
  // A valid Solar date can still be refused here: year 9500 falls after Gregorian 9999.
  if (!date.isValid() || date.year() < 1 || date.year() > 9999)
    return false;
  year = static_cast<quint16>(date.year());
  month = static_cast<quint16>(date.month());
  day = static_cast<quint16>(date.day());
  return true;
}

// The kind only selects the validity rules; nothing is converted, so the values must already
// belong to that calendar.
QString ShamsiDateText(CalendarKind kind, quint16 year, quint16 month, quint16 day) {
  if (!IsCalendarDateValid(kind, year, month, day))
    return QString();
  const QString separator = CalendarDateSeparator();
  return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + separator + twoDigits(month) + separator +
         twoDigits(day);
}

// Reads year, month and day at characters 1, 6 and 9 without looking at what separates them:
// "2000-01-01" becomes "1378/10/11". Pieces are not trimmed, so a blank inside one throws.
QString MiladyTextToShamsiText(const QString &miladyText) {
  const int y = readDecimal(piece(miladyText, 1, 4), false);
  const int m = readDecimal(piece(miladyText, 6, 2), false);
  const int d = readDecimal(piece(miladyText, 9, 2), false);
  int outY = y, outM = m, outD = d;
  // A signed piece such as "-1" reads as a negative number, which quint16 would wrap to 65535;
  // such values skip the conversion and are written as read.
  if (y >= 0 && y <= 0xFFFF && m >= 0 && m <= 0xFFFF && d >= 0 && d <= 0xFFFF) {
    quint16 cy = quint16(y), cm = quint16(m), cd = quint16(d);
    MiladyToShamsi(cy, cm, cd); // an unconvertible date is written as it was read
    outY = cy, outM = cm, outD = cd;
  }
  return QString::number(outY) + u'/' + twoDigits(outM) + u'/' + twoDigits(outD);
}

namespace TLib {

QString ZvMiladyToShamsiStr(const QDateTime &dateTime) {
  const QDate date = dateTime.date();
  // QDate can hold years outside 16 bits, so the range is tested before the casts.
  if (!date.isValid() || date.year() < 1 || date.year() > 9999)
    return QString();
  quint16 y = quint16(date.year()), m = quint16(date.month()), d = quint16(date.day());
  if (!MiladyToShamsi(y, m, d))
    return QString();
  return ShamsiDateText(CalendarKind::Shamsi, y, m, d);
}

// All three pieces are read before any is judged, so a non-numeric day throws even when the year
// is out of range. A blank piece counts as 0 and then fails its range.
QString CheckDate(const QString &inputDate) {
  const int year = readDecimal(TLib::TrimBlanks(piece(inputDate, 1, 4)), true);
  const int month = readDecimal(TLib::TrimBlanks(piece(inputDate, 6, 2)), true);
  const int day = readDecimal(TLib::TrimBlanks(piece(inputDate, 9, 2)), true);

  const QString dayUpTo31 = QStringLiteral("روز باید بین ۱ تا ۳۱ باشد.");
  const QString dayUpTo30 = QStringLiteral("روز باید بین ۱ تا ۳0 باشد.");
  const QString dayUpTo29 = QStringLiteral("روز باید بین ۱ تا 29 باشد.");
  // A four-year rule separate from IsCalendarLeapYear: 1403 + 621 = 2024 divides by 4, so month 12
  // of 1403 accepts day 30.
  const bool esfandHas30 = (year + 621) % 4 == 0;

  if (year >= 1250 && year <= 1499) {
    if (month >= 1 && month <= 6)
      return day >= 1 && day <= 31 ? kAccepted : dayUpTo31;
    if (month >= 7 && month <= 11)
      return day >= 1 && day <= 30 ? kAccepted : dayUpTo30;
    if (month == 12) {
      if (esfandHas30)
        return day >= 1 && day <= 30 ? kAccepted : dayUpTo30;
      return day >= 1 && day <= 29 ? kAccepted : dayUpTo29;
    }
    return QStringLiteral("ماه باید بین 1 و 12 باشد.");
  }

  if (year == 1500) {
    // The last year allowed may not go past today's month and day.
    const int todayMonth = readDecimal(TLib::TrimBlanks(piece(TodayDate, 6, 2)), true);
    const int todayDay = readDecimal(TLib::TrimBlanks(piece(TodayDate, 9, 2)), true);
    if (month < todayMonth) {
      if (month >= 1 && month <= 6)
        return day >= 1 && day <= 31 ? kAccepted : QStringLiteral("روز باید بین ۱ تا 31 باشد.");
      if (month >= 7 && month <= 11)
        return day >= 1 && day <= 30 ? kAccepted : QStringLiteral("روز باید بین ۱ تا 30 باشد.");
      if (month == 12) {
        if (esfandHas30)
          return day >= 1 && day <= 30 ? kAccepted : QStringLiteral("روز باید بین ۱ تا 30 باشد.");
        return day >= 1 && day <= 29 ? kAccepted : QStringLiteral("روز باید بین ۱ تا 29 باشد.");
      }
      return QString();
    }
    // In today's month the limit is today's day instead of the month's length, and the message
    // names that day.
    if (month == todayMonth) {
      if (day >= 1 && day <= todayDay)
        return kAccepted;
      return QStringLiteral("روز باید بین ۱ تا ") + QString::number(todayDay) + QStringLiteral(" باشد.");
    }
    return QStringLiteral("ماه باید بین ۱ تا ") + QString::number(todayMonth) + QStringLiteral(" باشد.");
  }

  return QStringLiteral("سال باید بین ") + QStringLiteral("1250") + QStringLiteral(" تا ") +
         QStringLiteral("1500") + QStringLiteral(" باشد.");
}

bool CheckTime(const QString &inputTime) {
  if (inputTime.size() != 4 && inputTime.size() != 5)
    return false;
  QString time = inputTime;
  // Padding turns "9:30" into "09:30", so one set of positions serves both lengths. "1230" becomes
  // "01230" and fails for want of a colon at the third place.
  while (time.size() < 5)
    time.prepend(u'0');
  auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  if (!(time[0] >= u'0' && time[0] <= u'2') || !isDigit(time[1]) || time[2] != u':' ||
      !(time[3] >= u'0' && time[3] <= u'5') || !isDigit(time[4]))
    return false;
  const int hour = (time[0].unicode() - '0') * 10 + (time[1].unicode() - '0');
  const int minute = (time[3].unicode() - '0') * 10 + (time[4].unicode() - '0');
  // The character tests let hours 24 to 29 through, so "24:10" is refused only here.
  return hour <= 23 && minute < 60;
}

} // namespace TLib
