// Whole numbers written in Persian words, for amounts printed on invoices.
// Works on the digit text itself, so up to 15 digits whatever the caller's integer width.
#pragma once

#include <QString>

// The words for a number given as text, or the fixed "too large or not valid"
// message when the text (without its outer blanks) is not up to 15 ASCII digits.
QString NumberToWords(const QString &number);
// At most 15 characters, every one an ASCII digit; the empty text passes.
bool IsValidNumberText(const QString &text);
// The words for 0 < n < 1000.
QString ThreeDigitsToWords(int n);
