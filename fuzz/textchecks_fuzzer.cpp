// libFuzzer target for the e-mail, national id, date and time checks and the
// calendar conversions. A tool, not part of the build or of CI: see build.sh.
//
// Besides not failing, the checks must agree with what they promise: an accepted
// date is a real month and day, a converted date converts back, an accepted
// address has an at-sign after its first character and a lower-case ending.
#include "common/appvalues.h"
#include "common/calendar.h"
#include "common/textchecks.h"
#include "common/zverror.h"

#include <cstdlib>
#include <cstring>

namespace {

void checkCalendar(const uint8_t *data, size_t size) {
  if (size < 6)
    return;
  quint16 y, m, d;
  std::memcpy(&y, data, 2), std::memcpy(&m, data + 2, 2), std::memcpy(&d, data + 4, 2);
  for (CalendarKind kind : {CalendarKind::Shamsi, CalendarKind::Milady}) {
    const bool valid = IsCalendarDateValid(kind, y, m, d);
    if (valid != (y <= 9999 && CalendarMonthDays(kind, y, m) >= d && d >= 1))
      abort();
    if (valid != !ShamsiDateText(kind, y, m, d).isEmpty())
      abort();
  }
  quint16 cy = y, cm = m, cd = d;
  if (MiladyToShamsi(cy, cm, cd)) {
    if (!IsCalendarDateValid(CalendarKind::Shamsi, cy, cm, cd))
      abort();
    quint16 by = cy, bm = cm, bd = cd;
    if (!ShamsiToMilady(by, bm, bd) || by != y || bm != m || bd != d)
      abort(); // a Gregorian date must come back from its Solar date
  } else if (cy != y || cm != m || cd != d) {
    abort(); // a refused date is left untouched
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  TodayDate = QStringLiteral("1500/06/15");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  checkCalendar(data, size);
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

  if (TLib::checkEmail(text)) {
    const QString s = TLib::TrimBlanks(text);
    const int at = s.indexOf(u'@');
    // The domain label passes over characters it does not know (a second at-sign too).
    if (at <= 0 || s.lastIndexOf(u'.') < at || !s.back().isLower())
      abort();
  }
  try {
    const QString verdict = TLib::CheckDate(text);
    if (verdict == QLatin1String("ACCEPTED")) {
      const int month = TLib::TrimBlanks(text.mid(5, 2)).toInt();
      const int day = TLib::TrimBlanks(text.mid(8, 2)).toInt();
      if (month < 1 || month > 12 || day < 1 || day > 31)
        abort();
    }
  } catch (const ZvError &) {
    // a piece that is not a number is refused this way
  }
  if (TLib::CheckTime(text) && (text.size() < 4 || text.size() > 5))
    abort();
  TLib::CheckCodemeli(text);
  if (TLib::CheckShenaseMelli(text) && TLib::GetNumber(text).size() != 11)
    abort();
  try {
    MiladyTextToShamsiText(text);
  } catch (const ZvError &) {
  }
  const TLib::EditText price = TLib::PriceEditText(text, int(size % 17), QLocale(QLocale::C));
  if (price.caret < 0 || price.caret > price.text.size())
    abort();
  const TLib::EditText number = TLib::NumberEditText(text, int(size % 13), size & 1);
  if (number.caret < 0 || number.caret > number.text.size())
    abort();
  return 0;
}
