// Text predicates and keystroke formatters shared by every data-entry window.
// Everything here is pure: the widget layer reads a control, calls these and
// writes the result back.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

// The kinds of field check a window attaches to its controls.
enum class ZvEditType {
  AllText = 0,
  TextFarsi,
  TextEnglish,
  Number,
  Price,
  Tel,
  Mobile,
  Date,
  Codemeli,
  Decimal,
  email,
  Sheba,
  TimeType,
  TimeType2,
};

namespace TLib {

// A control's text and caret (selection start) before or after a formatter.
struct EditText {
  QString text;
  int caret = 0;
};

// Removes blanks and control characters (everything up to U+0020) at both ends.
QString TrimBlanks(const QString &str);
// Length of the text without its outer blanks; 0 means the field is empty.
int CounterStr(const QString &str);
// The ASCII digits 0-9 of the text, in order.
QString GetNumber(const QString &str);
// True unless the trimmed text holds a Latin letter.
bool CheckFarsi(const QString &str);
// True when every character of the trimmed text is a Latin letter, a digit or one of . , ; _ -
bool CheckEnglish(const QString &str);
// Iranian national identification number: check digit over the first ten digits.
bool CheckCodemeli(const QString &melliCode);
// National id of a legal entity: exactly eleven digits, the last a check digit
// over the first ten (weights 29, 27, 23, 19, 17 repeated, each digit raised by
// the tenth digit plus 2, sum mod 11, 10 counting as 0).
bool CheckShenaseMelli(const QString &nationalId);
// Lower-case e-mail address: local part, "@", domain label, ".", letters.
bool checkEmail(const QString &str);
// The digits and minus signs of a grouped money text, as the plain text the records keep.
QString PriceToString(const QString &pstring);

// Keeps 0-9 (and '-' when allowMinus); the caret stays as far from the end as before.
// Data-bound edits pass allowMinus = false, plain edits true.
EditText NumberEditText(const QString &text, int caret, bool allowMinus);
// Money while typing: digits grouped in thousands with the locale's group
// separator; a blank stands for "000"; no digits empties the field.
EditText PriceEditText(const QString &text, int caret, const QLocale &locale = QLocale());
// A string of digits grouped by thousands with the separator ("1234567" -> "1,234,567").
QString GroupThousands(QString digits, const QString &separator);

// Persian (U+06F0-U+06F9) and Arabic-Indic (U+0660-U+0669) digits as 0-9;
// every other character as it is, so positions in the text stay.
QChar LatinDigit(QChar c);
QString LatinDigits(QString text);

// Typed Persian yeh and keheh become Arabic yeh and kaf, the forms the records keep.
QChar NormalizeLetter(QChar c);
QString NormalizeLetters(QString text);

} // namespace TLib
