#include "common/textchecks.h"

namespace {

bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}
bool isLowerLatin(QChar c) {
  return c >= u'a' && c <= u'z';
}
bool isLatinLetter(QChar c) {
  return isLowerLatin(c) || (c >= u'A' && c <= u'Z');
}

int digitValue(QChar c) {
  return c.unicode() - u'0';
}

// Keeps the caret as far from the end of the new text as it was from the end of the old.
int caretFromEnd(int caret, int oldLength, int newLength) {
  return qBound(0, caret + newLength - oldLength, newLength);
}

} // namespace

namespace TLib {

QString TrimBlanks(const QString &str) {
  int start = 0;
  int end = str.size();
  while (start < end && str[start].unicode() <= 0x20)
    ++start;
  while (end > start && str[end - 1].unicode() <= 0x20)
    --end;
  return str.mid(start, end - start);
}

int CounterStr(const QString &str) {
  return TrimBlanks(str).size();
}

QString GetNumber(const QString &str) {
  QString digits;
  for (QChar c : str)
    if (isAsciiDigit(c))
      digits += c;
  return digits;
}

bool CheckFarsi(const QString &str) {
  const QString text = TrimBlanks(str);
  for (QChar c : text)
    if (isLatinLetter(c))
      return false;
  return true;
}

bool CheckEnglish(const QString &str) {
  const QString text = TrimBlanks(str);
  for (QChar c : text) {
    if (isLatinLetter(c) || isAsciiDigit(c))
      continue;
    if (c == u'.' || c == u',' || c == u';' || c == u'_' || c == u'-')
      continue;
    return false;
  }
  return true;
}

bool CheckCodemeli(const QString &melliCode) {
  QString code = GetNumber(melliCode);
  while (code.size() < 10)
    code.prepend(u'0');
  if (code == QLatin1String("0000000000"))
    return true;
  for (char d = '1'; d <= '9'; ++d)
    if (code == QString(10, QLatin1Char(d)))
      return false;
  // Only the first ten digits take part; a longer string is not refused for its length.
  const int check = digitValue(code[9]);
  int sum = 0;
  for (int i = 0; i < 9; ++i)
    sum += digitValue(code[i]) * (10 - i);
  const int r = sum % 11;
  return r < 2 ? check == r : check == 11 - r;
}

bool CheckShenaseMelli(const QString &nationalId) {
  const QString code = TrimBlanks(nationalId);
  if (code.size() != 11 || GetNumber(code) != code)
    return false;
  // Digits 4 to 9 are the entity's serial, never all zero.
  if (code.mid(3, 6) == QLatin1String("000000"))
    return false;
  static const int weights[10] = {29, 27, 23, 19, 17, 29, 27, 23, 19, 17};
  const int raise = digitValue(code[9]) + 2;
  int sum = 0;
  for (int i = 0; i < 10; ++i)
    sum += (digitValue(code[i]) + raise) * weights[i];
  int r = sum % 11;
  if (r == 10)
    r = 0;
  return digitValue(code[10]) == r;
}

bool checkEmail(const QString &str) {
  const QString s = TrimBlanks(str);
  const int n = s.size();
  if (n == 0 || !(isAsciiDigit(s[0]) || isLowerLatin(s[0])))
    return false;

  // Local part: letters, digits and "_", then at most one "." after which only
  // letters and digits follow up to the at-sign.
  int i = 1;
  bool afterDot = false;
  for (;; ++i) {
    if (i >= n)
      return false;
    const QChar c = s[i];
    if (c == u'@')
      break;
    if (isAsciiDigit(c) || isLowerLatin(c))
      continue;
    if (!afterDot && c == u'_')
      continue;
    if (!afterDot && c == u'.') {
      afterDot = true;
      continue;
    }
    return false;
  }

  // Domain label up to its first ".". Letters and digits pass; a "-" must be
  // followed by a letter or digit, after which only letters and "-" are allowed.
  // Anything else before the hyphen is passed over.
  ++i;
  bool afterHyphen = false;
  for (;; ++i) {
    if (i >= n)
      return false;
    const QChar c = s[i];
    if (c == u'.')
      break;
    if (afterHyphen) {
      if (isLowerLatin(c) || c == u'-')
        continue;
      return false;
    }
    if (c == u'-') {
      if (i + 1 >= n || !(isAsciiDigit(s[i + 1]) || isLowerLatin(s[i + 1])))
        return false;
      ++i; // the character after the hyphen is taken as it is
      afterHyphen = true;
    }
  }

  // Top-level part: one or more lower-case letters and nothing else.
  ++i;
  if (i >= n)
    return false;
  for (; i < n; ++i)
    if (!isLowerLatin(s[i]))
      return false;
  return true;
}

QString PriceToString(const QString &pstring) {
  QString result;
  for (QChar c : TrimBlanks(pstring))
    if (isAsciiDigit(c) || c == u'-')
      result += c;
  return result;
}

EditText NumberEditText(const QString &text, int caret, bool allowMinus) {
  QString kept;
  for (QChar c : text)
    if (isAsciiDigit(c) || (allowMinus && c == u'-'))
      kept += c;
  return {kept, caretFromEnd(caret, text.size(), kept.size())};
}

EditText PriceEditText(const QString &text, int caret, const QLocale &locale) {
  // The space bar is a thousands key: each blank stands for three zeros (unless
  // the blank is the locale's own group separator, which must not grow the amount).
  const QString separator = locale.groupSeparator();
  const bool blankIsKey = separator != QLatin1String(" ");
  QString digits;
  for (QChar c : text) {
    if (isAsciiDigit(c))
      digits += c;
    else if (c == u' ' && blankIsKey)
      digits += QLatin1String("000");
  }
  if (digits.isEmpty())
    return {QString(), 0};

  // Grouped exactly, digit by digit, so long amounts never lose their lowest digits.
  int first = 0;
  while (first < digits.size() - 1 && digits[first] == u'0')
    ++first;
  const QString grouped = GroupThousands(digits.mid(first), separator);
  return {grouped, caretFromEnd(caret, text.size(), grouped.size())};
}

QString GroupThousands(QString digits, const QString &separator) {
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
    digits.insert(i, separator);
  return digits;
}

QChar NormalizeLetter(QChar c) {
  if (c == QChar(0x06CC))
    return QChar(0x064A);
  if (c == QChar(0x06A9))
    return QChar(0x0643);
  return c;
}

QString NormalizeLetters(QString text) {
  for (QChar &c : text)
    c = NormalizeLetter(c);
  return text;
}

QChar LatinDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= 0x06F0 && u <= 0x06F9)
    return QChar(u'0' + (u - 0x06F0));
  if (u >= 0x0660 && u <= 0x0669)
    return QChar(u'0' + (u - 0x0660));
  return c;
}

QString LatinDigits(QString text) {
  for (QChar &c : text)
    c = LatinDigit(c);
  return text;
}

} // namespace TLib
