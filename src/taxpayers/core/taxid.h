// The 22-character tax ID an official sale carries in the tax system:
//   memory ID (6) + days since 1970-01-01 UTC (5 hex) + serial (10 hex) + check digit (1).
// The check digit is Verhoeff's over a decimal string: the memory ID with every
// letter written as its ASCII code and digits kept, then the days in decimal
// padded to 6, then the serial in decimal padded to 12 (the largest serial has 13).
#pragma once

#include <QString>
#include <optional>

namespace Taxpayers {

// The largest serial ten hexadecimal digits hold.
constexpr qint64 kMaxSerial = 0xFFFFFFFFFFLL;

// A memory ID: six characters from 1-9 and A D E F G H K M N O P R T W X Y Z
// (0, I, J, L, Q and V are not used; B, C, S and U are kept back). Upper case only.
bool IsMemoryIdValid(const QString &memoryId);

// Verhoeff's check digit ('0'..'9') of a string of ASCII digits; 0 when a
// character is not a digit.
char VerhoeffDigit(const QByteArray &digits);

// Whole days since 1970-01-01 UTC of a Unix time in milliseconds (>= 0).
qint64 DaysSinceEpoch(qint64 unixMs);

// The tax ID; none for a bad memory ID, a negative time, a day beyond five hex
// digits or a serial outside 0..kMaxSerial.
std::optional<QString> MakeTaxId(const QString &memoryId, qint64 unixMs, qint64 serial);

// The serial's ten hex digits as the tax ID and the packet's inno show it.
QString SerialHex(qint64 serial);

} // namespace Taxpayers
