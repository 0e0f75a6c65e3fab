/*
 * Checks the calendar functions with Qt Test tables: month lengths, date validity, conversion
 * between Milady and Shamsi in both directions, text output, and the checks on typed dates and
 * times. The conversions work in place on three quint16 values, so a test converts, looks at the
 * values, then converts back through the same variables. Two settings are shared by the whole
 * class: the date separator, which shapes text output, and TodayDate, which limits CheckDate in
 * the year 1500. A test that needs another value sets it before the call, and cleanup puts both
 * back.
 */
#include "common/appvalues.h"
#include "common/calendar.h"
#include "common/zverror.h"

#include <QDate>
#include <QtTest>

class TestCalendar : public QObject {
  Q_OBJECT

private slots:
  // Qt Test calls this after each test function and each data row, failed ones included.
  // miladyToShamsi expects slashes without setting a separator itself, so a "-" left behind by
  // another test would break it.
  void cleanup() {
    SetCalendarDateSeparator(QStringLiteral("/"));
    TodayDate.clear();
  }

  void monthDays_data() {
    QTest::addColumn<CalendarKind>("kind");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("shamsi farvardin") << CalendarKind::Shamsi << 1404 << 1 << 31;
    QTest::newRow("shamsi mehr") << CalendarKind::Shamsi << 1404 << 7 << 30;
    QTest::newRow("shamsi esfand common") << CalendarKind::Shamsi << 1404 << 12 << 29;
    // The leap years 1399 and 1403 lie four years apart, but the next one listed, 1408, comes five
    // years later. A plain every-fourth-year rule would pick 1407 and fail the 1408 row.
    QTest::newRow("shamsi esfand leap 1403") << CalendarKind::Shamsi << 1403 << 12 << 30;
    QTest::newRow("shamsi esfand leap 1408") << CalendarKind::Shamsi << 1408 << 12 << 30;
    QTest::newRow("shamsi esfand 1399 leap") << CalendarKind::Shamsi << 1399 << 12 << 30;
    QTest::newRow("milady feb common") << CalendarKind::Milady << 2023 << 2 << 28;
    QTest::newRow("milady feb leap") << CalendarKind::Milady << 2024 << 2 << 29;
    // 1900 divides by 100 but not by 400, so February keeps 28 days; 2000 divides by 400 and gets
    // 29.
    QTest::newRow("milady feb 1900") << CalendarKind::Milady << 1900 << 2 << 28;
    QTest::newRow("milady feb 2000") << CalendarKind::Milady << 2000 << 2 << 29;
    QTest::newRow("milady april") << CalendarKind::Milady << 2024 << 4 << 30;
    // A year or month out of range gives 0 days instead of an error, so no day from 1 upwards can
    // fit such a month.
    QTest::newRow("year 0") << CalendarKind::Milady << 0 << 1 << 0;
    QTest::newRow("month 0") << CalendarKind::Shamsi << 1403 << 0 << 0;
    QTest::newRow("month 13") << CalendarKind::Shamsi << 1403 << 13 << 0;
  }
  void monthDays() {
    QFETCH(CalendarKind, kind);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);
    QCOMPARE(CalendarMonthDays(kind, quint16(year), quint16(month)), quint16(days));
  }

  void dateValidity() {
    QVERIFY(IsCalendarDateValid(CalendarKind::Shamsi, 1403, 12, 30));
    QVERIFY(!IsCalendarDateValid(CalendarKind::Shamsi, 1404, 12, 30));
    QVERIFY(!IsCalendarDateValid(CalendarKind::Shamsi, 1404, 1, 0));
    QVERIFY(IsCalendarDateValid(CalendarKind::Milady, 9999, 12, 31));
    // QDate itself accepts the year 10000, so the limit of 9999 is a rule of IsCalendarDateValid.
    QVERIFY(!IsCalendarDateValid(CalendarKind::Milady, 10000, 1, 1));
    QVERIFY(!IsCalendarDateValid(CalendarKind::Milady, 0, 1, 1));
  }

  void miladyToShamsi_data() {
    QTest::addColumn<QDate>("milady");
    QTest::addColumn<QString>("shamsi");
    // The rows sit on the edges where an off-by-one shows. 1403 is a leap year, so its last day,
    // 12/30, falls on 20 March 2025 and 1404 starts on 21 March, one day later than 1403 did.
    QTest::newRow("nowruz 1403") << QDate(2024, 3, 20) << "1403/01/01";
    QTest::newRow("last day of 1402") << QDate(2024, 3, 19) << "1402/12/29";
    QTest::newRow("leap day 1403") << QDate(2025, 3, 20) << "1403/12/30";
    QTest::newRow("nowruz 1404") << QDate(2025, 3, 21) << "1404/01/01";
    // 1 January 2000 is 286 days after 21 March 1999, the first day of 1378. The first six months
    // take 186 days and the next three take 90, which leaves 10 full days and so day 11 of month
    // 10.
    QTest::newRow("2000-01-01") << QDate(2000, 1, 1) << "1378/10/11";
    QTest::newRow("end of shahrivar") << QDate(2024, 9, 21) << "1403/06/31";
    QTest::newRow("first of mehr") << QDate(2024, 9, 22) << "1403/07/01";
    QTest::newRow("milady leap day") << QDate(2024, 2, 29) << "1402/12/10";
    QTest::newRow("first solar day") << QDate(622, 3, 21) << "0001/01/01";
  }
  void miladyToShamsi() {
    QFETCH(QDate, milady);
    QFETCH(QString, shamsi);
    // The conversion overwrites its arguments: y, m and d hold the Gregorian date before the call
    // and the Solar date after it, and the call back below turns the same variables into Gregorian
    // values again.
    quint16 y = quint16(milady.year()), m = quint16(milady.month()), d = quint16(milady.day());
    QVERIFY(MiladyToShamsi(y, m, d));
    QCOMPARE(ShamsiDateText(CalendarKind::Shamsi, y, m, d), shamsi);

    QVERIFY(ShamsiToMilady(y, m, d));
    QCOMPARE(QDate(y, m, d), milady);
  }

  void refusedConversionsLeaveValues_data() {
    QTest::addColumn<bool>("toShamsi");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("29 feb common year") << true << 2023 << 2 << 29;
    QTest::newRow("month 13") << true << 2024 << 13 << 1;
    QTest::newRow("year 0") << true << 0 << 1 << 1;
    // One day before the "first solar day" row of miladyToShamsi_data, so the two rows together
    // fix the exact lower limit.
    QTest::newRow("before the solar era") << true << 622 << 3 << 20;
    QTest::newRow("30 esfand common year") << false << 1404 << 12 << 30;
    QTest::newRow("31 mehr") << false << 1403 << 7 << 31;
    // Solar 9999 starts in Gregorian 10620 (9999 + 621), beyond the four-digit years the calendar
    // accepts, so the result is refused although the input looks ordinary.
    QTest::newRow("past gregorian 9999") << false << 9999 << 1 << 1;
  }
  // A conversion that returns false must leave all three arguments as they were.
  // MiladyTextToShamsiText has a row that relies on the same outcome: an invalid date comes back
  // as it was read.
  void refusedConversionsLeaveValues() {
    QFETCH(bool, toShamsi);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    quint16 y = quint16(year), m = quint16(month), d = quint16(day);
    QVERIFY(!(toShamsi ? MiladyToShamsi(y, m, d) : ShamsiToMilady(y, m, d)));
    QCOMPARE(int(y), year);
    QCOMPARE(int(m), month);
    QCOMPARE(int(d), day);
  }

  // Every Gregorian day of two centuries: the Solar date is valid, follows the
  // previous day's Solar date, and converts back to the same Gregorian day.
  void everyDayRoundTrips() {
    // Year 0 never occurs in a valid Solar date, so it marks that there is no previous day yet and
    // the first pass skips the sequence check.
    quint16 prevY = 0, prevM = 0, prevD = 0;
    for (QDate date(1900, 1, 1); date <= QDate(2100, 12, 31); date = date.addDays(1)) {
      quint16 y = quint16(date.year()), m = quint16(date.month()), d = quint16(date.day());
      if (!MiladyToShamsi(y, m, d))
        QFAIL(qPrintable(date.toString(Qt::ISODate)));
      if (!IsCalendarDateValid(CalendarKind::Shamsi, y, m, d))
        QFAIL(qPrintable(QStringLiteral("invalid solar date for %1").arg(date.toString(Qt::ISODate))));
      if (prevY != 0) {
        // Works out the expected date from the previous one. From 1403/12/30 the day becomes 31,
        // more than the 30 days of that month, so it drops to 1; the month becomes 13, so it drops
        // to 1 too, and the year moves to 1404.
        quint16 ny = prevY, nm = prevM, nd = quint16(prevD + 1);
        if (nd > CalendarMonthDays(CalendarKind::Shamsi, ny, nm)) {
          nd = 1;
          if (++nm > 12) {
            nm = 1;
            ++ny;
          }
        }
        if (y != ny || m != nm || d != nd)
          QFAIL(qPrintable(QStringLiteral("solar date does not follow the day before %1")
                               .arg(date.toString(Qt::ISODate))));
      }
      // Must come before ShamsiToMilady, which replaces y, m and d with Gregorian values; saved
      // later, they would spoil the sequence check of the next day.
      prevY = y, prevM = m, prevD = d;
      if (!ShamsiToMilady(y, m, d) || QDate(y, m, d) != date)
        QFAIL(qPrintable(QStringLiteral("no round trip for %1").arg(date.toString(Qt::ISODate))));
    }
  }

  // An invalid date gives an empty text, not a partly filled one. The year is padded to four
  // digits and taken literally: 99 becomes 0099, not 1399.
  void shamsiDateText_data() {
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("leap day") << "/" << 1403 << 12 << 30 << "1403/12/30";
    QTest::newRow("not a leap year") << "/" << 1404 << 12 << 30 << "";
    QTest::newRow("padded") << "/" << 99 << 1 << 5 << "0099/01/05";
    QTest::newRow("regional separator") << "-" << 1403 << 2 << 9 << "1403-02-09";
    QTest::newRow("month 0") << "/" << 1403 << 0 << 9 << "";
  }
  void shamsiDateText() {
    QFETCH(QString, separator);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, text);
    SetCalendarDateSeparator(separator);
    QCOMPARE(ShamsiDateText(CalendarKind::Shamsi, quint16(year), quint16(month), quint16(day)), text);
  }

  void miladyDateTimeToText() {
    // The time of day plays no part: one second before midnight still belongs to the same date.
    QCOMPARE(TLib::ZvMiladyToShamsiStr(QDateTime(QDate(2024, 3, 20), QTime(23, 59, 59))),
             QStringLiteral("1403/01/01"));
    SetCalendarDateSeparator(QStringLiteral("."));
    QCOMPARE(TLib::ZvMiladyToShamsiStr(QDateTime(QDate(2000, 1, 1), QTime(0, 0))),
             QStringLiteral("1378.10.11"));
    // A null QDateTime gives an empty text, so an unset date can be shown without a check
    // beforehand.
    QCOMPARE(TLib::ZvMiladyToShamsiStr(QDateTime()), QString());
  }

  void miladyTextToShamsiText_data() {
    QTest::addColumn<QString>("milady");
    QTest::addColumn<QString>("shamsi");
    QTest::newRow("slashes") << "2024/03/20"
                             << "1403/01/01";
    QTest::newRow("any separator") << "2024-05-01"
                                   << "1403/02/12";
    QTest::newRow("always slash") << "2025.03.20"
                                  << "1403/12/30";
    QTest::newRow("invalid date kept as read") << "2023/02/30"
                                               << "2023/02/30";
  }
  void miladyTextToShamsiText() {
    QFETCH(QString, milady);
    QFETCH(QString, shamsi);
    SetCalendarDateSeparator(QStringLiteral("-")); // not used by the build-date form
    QCOMPARE(MiladyTextToShamsiText(milady), shamsi);
  }

  void nonNumericPiecesThrow_data() {
    QTest::addColumn<bool>("checkDate");
    QTest::addColumn<QString>("text");
    QTest::newRow("build date letters") << false << "20x4/03/20";
    // A missing piece counts as a conversion error, just like letters in a piece.
    QTest::newRow("build date short") << false << "2024/03";
    QTest::newRow("check date letters") << true << "1403/ab/01";
    // Only the digits 0 to 9 are read; Persian digits raise the same error as letters.
    QTest::newRow("check date persian digits") << true << QStringLiteral("۱۴۰۳/۰۱/۰۱");
  }
  void nonNumericPiecesThrow() {
    QFETCH(bool, checkDate);
    QFETCH(QString, text);
    try {
      checkDate ? TLib::CheckDate(text) : MiladyTextToShamsiText(text);
      QFAIL("no conversion error");
    } catch (const ZvError &error) {
      QCOMPARE(error.className(), QString::fromLatin1(ZvErrorClass::Convert));
    }
  }

  void checkDate_data() {
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");
    // CheckDate returns this exact word for a good date and otherwise the message to show. The
    // comparison is literal, down to which digits a message uses for its limits, so rewording one
    // means changing its row here.
    const QString accepted = QStringLiteral("ACCEPTED");
    const QString today = QStringLiteral("1403/05/15");
    const QString yearMessage = QStringLiteral("سال باید بین 1250 تا 1500 باشد.");
    QTest::newRow("ordinary") << today << "1403/05/15" << accepted;
    QTest::newRow("blanks in pieces") << today << "1403/ 1/ 5" << accepted;
    QTest::newRow("31 ordibehesht") << today << "1403/02/31" << accepted;
    QTest::newRow("32 ordibehesht") << today << "1403/02/32" << QStringLiteral("روز باید بین ۱ تا ۳۱ باشد.");
    QTest::newRow("day 0") << today << "1403/02/00" << QStringLiteral("روز باید بین ۱ تا ۳۱ باشد.");
    QTest::newRow("31 mehr") << today << "1403/07/31" << QStringLiteral("روز باید بین ۱ تا ۳0 باشد.");
    QTest::newRow("30 esfand 1403") << today << "1403/12/30" << accepted;
    QTest::newRow("31 esfand 1403") << today << "1403/12/31" << QStringLiteral("روز باید بین ۱ تا ۳0 باشد.");
    // CheckDate gives Esfand 1408 only 29 days, while CalendarMonthDays gives it 30 in
    // monthDays_data. Making one use the other would change the outcome of this row.
    QTest::newRow("30 esfand 1408 refused")
        << today << "1408/12/30" << QStringLiteral("روز باید بین ۱ تا 29 باشد.");
    QTest::newRow("month 13") << today << "1403/13/01" << QStringLiteral("ماه باید بین 1 و 12 باشد.");
    QTest::newRow("month 0") << today << "1403/00/01" << QStringLiteral("ماه باید بین 1 و 12 باشد.");
    QTest::newRow("lower bound") << today << "1250/01/01" << accepted;
    QTest::newRow("1499") << today << "1499/12/29" << accepted;
    QTest::newRow("1249") << today << "1249/01/01" << yearMessage;
    QTest::newRow("1501") << today << "1501/01/01" << yearMessage;
    QTest::newRow("empty") << today << "" << yearMessage;
    // In the year 1500 the month and day of TodayDate become the limit. With today at 05/15,
    // months 1 to 4 are open to their full length, month 5 ends at day 15, and month 6 is refused
    // with a message naming 5.
    QTest::newRow("1500 earlier month") << today << "1500/04/31" << accepted;
    QTest::newRow("1500 earlier month bad day")
        << today << "1500/04/32" << QStringLiteral("روز باید بین ۱ تا 31 باشد.");
    // Today is moved to month 12 here so that month 7 counts as earlier and the 30-day length of
    // the second half of the year is reached.
    QTest::newRow("1500 earlier second-half month")
        << QStringLiteral("1403/12/05") << "1500/07/31" << QStringLiteral("روز باید بین ۱ تا 30 باشد.");
    QTest::newRow("1500 month 0") << today << "1500/00/01" << QString();
    QTest::newRow("1500 today") << today << "1500/05/15" << accepted;
    QTest::newRow("1500 after today")
        << today << "1500/05/16" << QStringLiteral("روز باید بین ۱ تا 15 باشد.");
    QTest::newRow("1500 later month") << today << "1500/06/01" << QStringLiteral("ماه باید بین ۱ تا 5 باشد.");
  }
  void checkDate() {
    QFETCH(QString, today);
    QFETCH(QString, input);
    QFETCH(QString, result);
    // Has to be set before the call, because CheckDate receives only the typed text and takes
    // today from this global.
    TodayDate = today;
    QCOMPARE(TLib::CheckDate(input), result);
  }

  void checkTime_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("valid");
    QTest::newRow("padded hour") << "9:30" << true;
    QTest::newRow("full") << "23:59" << true;
    QTest::newRow("midnight") << "00:00" << true;
    QTest::newRow("hour 24") << "24:00" << false;
    QTest::newRow("minute 60") << "12:60" << false;
    // The first digit 2 is allowed and so is 9 as a second digit after 0 or 1, so checking the
    // digits one at a time would let 29 pass.
    QTest::newRow("hour 29") << "29:00" << false;
    QTest::newRow("no colon") << "0930" << false;
    QTest::newRow("six characters") << "09:300" << false;
    QTest::newRow("three characters") << "9:3" << false;
    // Five characters with the colon in the right place, so neither length nor layout refuses it;
    // the leading blank does. CheckDate, in contrast, accepts blanks inside its pieces.
    QTest::newRow("blank not trimmed") << " 9:30" << false;
    QTest::newRow("letters") << "1a:30" << false;
    QTest::newRow("empty") << "" << false;
  }
  void checkTime() {
    QFETCH(QString, time);
    QFETCH(bool, valid);
    QCOMPARE(TLib::CheckTime(time), valid);
  }
};

// Runs without an application object, which these plain value functions do not need. The moc
// include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
