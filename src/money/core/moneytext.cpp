/*
 * Formats amounts and does day arithmetic on Solar dates given as text. Every date function goes
 * through toGregorian, so a text it refuses gives false, an empty string or 0, and AddDays
 * converts its result back to zero-padded Solar text.
 */
#include "money/core/moneytext.h"

#include "common/calendar.h"
#include "common/textchecks.h"

#include <QDate>
#include <QRegularExpression>

namespace Money {

QString GroupedAmount(qint64 amount) {
  const bool negative = amount < 0;
  // Subtracting in unsigned arithmetic also gives the right magnitude for the lowest qint64, whose
  // plain negation would overflow.
  const quint64 magnitude = negative ? 0 - quint64(amount) : quint64(amount);
  const QString digits = TLib::GroupThousands(QString::number(magnitude), QStringLiteral(","));
  return negative ? QStringLiteral("-") + digits : digits;
}

namespace {
bool toGregorian(const QString &solar, QDate *out) {
  static const QRegularExpression shape(QStringLiteral("^(\\d{4})/(\\d{2})/(\\d{2})$"));
  const auto m = shape.match(solar);
  if (!m.hasMatch())
    return false;
  quint16 y = quint16(m.captured(1).toUInt()), mo = quint16(m.captured(2).toUInt()), d = quint16(m.captured(3).toUInt());
  // ShamsiToMilady overwrites y, mo and d with the Gregorian parts, so the Solar check has to come
  // first.
  if (!IsCalendarDateValid(CalendarKind::Shamsi, y, mo, d) || !ShamsiToMilady(y, mo, d))
    return false;
  *out = QDate(y, mo, d);
  return out->isValid();
}
} // namespace

bool ValidSolarDate(const QString &date) {
  QDate g;
  return toGregorian(date, &g);
}

QString AddDays(const QString &solarDate, int days) {
  QDate g;
  if (!toGregorian(solarDate, &g))
    return QString();
  // Adding on the Gregorian side leaves month lengths and leap years to QDate.
  const QDate r = g.addDays(days);
  quint16 y = quint16(r.year()), m = quint16(r.month()), d = quint16(r.day());
  if (!MiladyToShamsi(y, m, d))
    return QString();
  return QStringLiteral("%1/%2/%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

int DaysBetween(const QString &from, const QString &to) {
  QDate a, b;
  if (!toGregorian(from, &a) || !toGregorian(to, &b))
    return 0;
  return int(a.daysTo(b));
}

} // namespace Money
