/*
 * Builds a tax ID from a memory ID, a time and a serial with plain integer arithmetic and constant
 * tables. MakeTaxId checks every range first, then writes the same three values twice: in hex for
 * the ID itself and in decimal for the string VerhoeffDigit reads. No state is kept between calls,
 * so the caller has to supply a fresh serial.
 */
#include "taxpayers/core/taxid.h"

namespace Taxpayers {

namespace {

// Dihedral group D5 multiplication, the position permutation and the inverse.
constexpr int kD[10][10] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 0, 6, 7, 8, 9, 5},
                            {2, 3, 4, 0, 1, 7, 8, 9, 5, 6}, {3, 4, 0, 1, 2, 8, 9, 5, 6, 7},
                            {4, 0, 1, 2, 3, 9, 5, 6, 7, 8}, {5, 9, 8, 7, 6, 0, 4, 3, 2, 1},
                            {6, 5, 9, 8, 7, 1, 0, 4, 3, 2}, {7, 6, 5, 9, 8, 2, 1, 0, 4, 3},
                            {8, 7, 6, 5, 9, 3, 2, 1, 0, 4}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
constexpr int kP[8][10] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 5, 7, 6, 2, 8, 3, 0, 9, 4},
                           {5, 8, 0, 3, 7, 9, 6, 1, 4, 2}, {8, 9, 1, 6, 0, 4, 3, 5, 2, 7},
                           {9, 4, 5, 3, 1, 2, 6, 8, 7, 0}, {4, 2, 8, 6, 5, 7, 3, 9, 0, 1},
                           {2, 7, 9, 3, 8, 0, 6, 4, 1, 5}, {7, 0, 4, 6, 9, 1, 3, 2, 5, 8}};
constexpr int kInv[10] = {0, 4, 3, 2, 1, 5, 6, 7, 8, 9};

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kMaxDays = 0xFFFFF;

} // namespace

bool IsMemoryIdValid(const QString &memoryId) {
  static const QString allowed = QStringLiteral("123456789ADEFGHKMNOPRTWXYZ");
  if (memoryId.size() != 6)
    return false;
  for (const QChar c : memoryId)
    if (!allowed.contains(c))
      return false;
  return true;
}

// Works from the rightmost digit and starts at permutation row 1, since row 0 belongs to the check
// digit that will follow. For "236" the running c goes 0, 3, 1, 2 and kInv[2] gives '3'.
char VerhoeffDigit(const QByteArray &digits) {
  int c = 0;
  for (int i = 0; i < digits.size(); ++i) {
    const char ch = digits.at(digits.size() - 1 - i);
    if (ch < '0' || ch > '9')
      return 0;
    c = kD[c][kP[(i + 1) % 8][ch - '0']];
  }
  return char('0' + kInv[c]);
}

// The division truncates toward zero, so -1 would also give day 0; MakeTaxId refuses negative
// times before calling.
qint64 DaysSinceEpoch(qint64 unixMs) { return unixMs / kMsPerDay; }

QString SerialHex(qint64 serial) { return QStringLiteral("%1").arg(serial, 10, 16, QLatin1Char('0')).toUpper(); }

std::optional<QString> MakeTaxId(const QString &memoryId, qint64 unixMs, qint64 serial) {
  if (!IsMemoryIdValid(memoryId) || unixMs < 0 || serial < 0 || serial > kMaxSerial)
    return std::nullopt;
  const qint64 days = DaysSinceEpoch(unixMs);
  if (days > kMaxDays)
    return std::nullopt;
  QByteArray digits;
  for (const QChar c : memoryId) {
    if (c.isDigit())
      digits += char(c.unicode());
    else
      digits += QByteArray::number(c.unicode());
  }
  // Padding only fills up and does not cut, so a day count above 999999 keeps its seven digits.
  digits += QByteArray::number(days).rightJustified(6, '0');
  digits += QByteArray::number(serial).rightJustified(12, '0');
  QString id = memoryId + QStringLiteral("%1").arg(days, 5, 16, QLatin1Char('0')).toUpper() + SerialHex(serial);
  id += QLatin1Char(VerhoeffDigit(digits));
  return id;
}

} // namespace Taxpayers
