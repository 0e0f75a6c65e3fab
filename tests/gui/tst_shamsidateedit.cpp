// The Solar Hijri date edit: its month calendar against the calendar module
// (Esfand of leap and common years, the first days of the year), typed entry
// checked with TLib::CheckDate, and the text()/setText()/dateChanged interface.
#include "controls/shamsicalendar.h"
#include "controls/shamsidateedit.h"
#include "core/testdb.h"
#include "gui/modaldriver.h"

#include "common/appvalues.h"
#include "common/calendar.h"

#include <QApplication>
#include <QDate>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The weekday column (0 = Saturday) of a Solar date, worked out here from the
// calendar module's Gregorian date.
int expectedColumn(int y, int m, int d) {
  // ShamsiToMilady converts its arguments in place, so it works on copies. A date it refuses gives
  // -1, a column that no day stands in.
  quint16 gy = quint16(y), gm = quint16(m), gd = quint16(d);
  if (!ShamsiToMilady(gy, gm, gd))
    return -1;
  const int dayOfWeek = QDate(gy, gm, gd).dayOfWeek();
  // QDate counts Monday as 1 and Sunday as 7, while the calendar starts on Saturday. So 6 becomes
  // 0, 7 becomes 1 and the others move up by one: 1403/01/01 is a Wednesday, 3, and stands in
  // column 4.
  return dayOfWeek == 6 ? 0 : dayOfWeek == 7 ? 1 : dayOfWeek + 1;
}

void clickDay(ShamsiCalendarPopup *popup, int day) {
  ShamsiMonthView *view = popup->monthView();
  // dayCell gives the column as x and the row as y, while cellRect takes the row first, hence the
  // swapped order below.
  const QPoint cell = popup->dayCell(day);
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->cellRect(cell.y(), cell.x()).center());
}

} // namespace

class TstShamsiDateEdit : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    if (qEnvironmentVariableIsSet("PELARIN_SCREENSHOT_DIR")) { // the program's font, for the picture
      const int id = QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Regular.ttf"));
      QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 9));
    }
    // Today is fixed, so the month an empty field opens on does not depend on the day the test
    // runs.
    TodayDate = QStringLiteral("1403/06/15");
  }

  void monthAgreesWithCalendar_data();
  void monthAgreesWithCalendar();
  void keyboardCrossesYearEnd_data();
  void keyboardCrossesYearEnd();
  void typedEntry_data();
  void typedEntry();
  void emptyText();
  void setTextAndSignal();
  void popupOpensOnFieldMonth();
};

void TstShamsiDateEdit::monthAgreesWithCalendar_data() {
  QTest::addColumn<int>("year");
  QTest::addColumn<int>("month");
  QTest::addColumn<int>("days");
  QTest::addColumn<int>("firstColumn");
  // 1403/01/01 is Wednesday 20 March 2024, 1404/01/01 Friday 21 March 2025.
  QTest::newRow("Farvardin 1403") << 1403 << 1 << 31 << 4;
  QTest::newRow("Farvardin 1404") << 1404 << 1 << 31 << 6;
  // From here on the first column comes from expectedColumn. The two rows above have theirs
  // written in, which checks that function as well.
  QTest::newRow("Esfand 1403 (leap)") << 1403 << 12 << 30 << expectedColumn(1403, 12, 1);
  QTest::newRow("Esfand 1404") << 1404 << 12 << 29 << expectedColumn(1404, 12, 1);
  // Mehr is the first month after the six of 31 days.
  QTest::newRow("Mehr 1403") << 1403 << 7 << 30 << expectedColumn(1403, 7, 1);
}

void TstShamsiDateEdit::monthAgreesWithCalendar() {
  QFETCH(int, year);
  QFETCH(int, month);
  QFETCH(int, days);
  QFETCH(int, firstColumn);
  ShamsiDateEdit edit;
  ShamsiCalendarPopup *popup = edit.popup();
  popup->setMonth(year, month);
  QCOMPARE(popup->dayCount(), days);
  // The count is compared twice: with the number written in the table and with the calendar
  // module, so an error shared by the popup and the module still shows.
  QCOMPARE(popup->dayCount(), int(CalendarMonthDays(CalendarKind::Shamsi, quint16(year), quint16(month))));
  QCOMPARE(popup->firstColumn(), firstColumn);
  // Every day stands in its weekday's column, one week row after another.
  for (int d = 1; d <= days; ++d) {
    const QPoint cell = popup->dayCell(d);
    QCOMPARE(cell.x(), expectedColumn(year, month, d));
    // Row 0 holds no day, so the weeks start at 1. With the first day in column 4, day 3 gives 1 +
    // 6 / 7 = 1 and day 4 gives 1 + 7 / 7 = 2, the Saturday that starts the next row.
    QCOMPARE(cell.y(), 1 + (firstColumn + d - 1) / 7);
  }
  // A day past the month's end has no cell, which is reported as -1, -1 and not as a position in
  // the next month.
  QCOMPARE(popup->dayCell(days + 1), QPoint(-1, -1));

  // The last day is picked with the mouse and becomes the field's date.
  edit.show();
  edit.showPopup();
  // Set again, because opening the popup moves it to the field's month, and for the empty field
  // that is today's.
  popup->setMonth(year, month);
  // Created after the popup is open, so the single signal counted below belongs to the click.
  QSignalSpy changed(&edit, &ShamsiDateEdit::dateChanged);
  clickDay(popup, days);
  // The month is padded to two digits. The day needs no padding, since a month's last day is 29,
  // 30 or 31.
  const QString expected = QStringLiteral("%1/%2/%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(days);
  QCOMPARE(edit.text(), expected);
  QCOMPARE(changed.count(), 1);
  QCOMPARE(changed.first().first().toString(), expected);
  QVERIFY(edit.isValid());
  QVERIFY(popup->isHidden());

  // The header: Persian month names, Saturday-first weekday initials.
  QCOMPARE(ShamsiCalendarPopup::monthName(1), QStringLiteral("فروردین"));
  QCOMPARE(ShamsiCalendarPopup::monthName(12), QStringLiteral("اسفند"));
  QCOMPARE(ShamsiCalendarPopup::weekdayInitial(0), QStringLiteral("ش"));
  QCOMPARE(ShamsiCalendarPopup::weekdayInitial(6), QStringLiteral("ج"));
}

void TstShamsiDateEdit::keyboardCrossesYearEnd_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("expected");
  // Right to left: the Left arrow is the next day, the Right arrow the day before.
  QTest::newRow("after Esfand 30 of 1403") << "1403/12/30" << int(Qt::Key_Left) << "1404/01/01";
  QTest::newRow("after Esfand 29 of 1404") << "1404/12/29" << int(Qt::Key_Left) << "1405/01/01";
  QTest::newRow("before Farvardin 1 of 1404") << "1404/01/01" << int(Qt::Key_Right) << "1403/12/30";
  QTest::newRow("before Farvardin 1 of 1405") << "1405/01/01" << int(Qt::Key_Right) << "1404/12/29";
  // 25 + 7 = 32. Less the 30 days of the leap Esfand that is Farvardin 2; in the row below, less
  // 29 days, it is Farvardin 3.
  QTest::newRow("a week after Esfand 25 of 1403") << "1403/12/25" << int(Qt::Key_Down) << "1404/01/02";
  QTest::newRow("a week after Esfand 25 of 1404") << "1404/12/25" << int(Qt::Key_Down) << "1405/01/03";
}

void TstShamsiDateEdit::keyboardCrossesYearEnd() {
  QFETCH(QString, from);
  QFETCH(int, key);
  QFETCH(QString, expected);
  ShamsiDateEdit edit;
  edit.show();
  edit.setText(from);
  edit.showPopup();
  ShamsiCalendarPopup *popup = edit.popup();
  // The popup starts from the field's date, so one key moves by one step and Return takes the day
  // reached into the field.
  QTest::keyClick(popup, Qt::Key(key));
  QTest::keyClick(popup, Qt::Key_Return);
  QCOMPARE(edit.text(), expected);
  QVERIFY(edit.isValid());
}

void TstShamsiDateEdit::typedEntry_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("valid");
  QTest::newRow("digits only, separators come by themselves") << "14031230" << "1403/12/30" << true;
  QTest::newRow("Esfand 30 of a common year") << "1404/12/30" << "1404/12/30" << false;
  QTest::newRow("Persian digits") << "۱۴۰۳/۰۱/۰۱" << "1403/01/01" << true;
  QTest::newRow("short month and day") << "1403/1/5" << "1403/01/05" << true;
  // Valid because the first six months have 31 days, so a check made with Gregorian month lengths
  // would fail here. The dashes are turned into slashes.
  QTest::newRow("other separator") << "1404-02-31" << "1404/02/31" << true;
  QTest::newRow("month 13") << "1403/13/01" << "1403/13/01" << false;
  QTest::newRow("year out of range") << "1249/01/01" << "1249/01/01" << false;
  // The letters are dropped as they are typed, which leaves an unfinished date.
  QTest::newRow("letters refused") << "14ab03" << "1403" << false;
  QTest::newRow("unfinished") << "1403/0" << "1403/0" << false;
}

void TstShamsiDateEdit::typedEntry() {
  QFETCH(QString, typed);
  QFETCH(QString, text);
  QFETCH(bool, valid);
  auto edit = std::make_unique<ShamsiDateEdit>();
  edit->show();
  // The window has to be on screen before keys are sent to the field.
  QVERIFY(QTest::qWaitForWindowExposed(edit.get()));
  QSignalSpy changed(edit.get(), &ShamsiDateEdit::dateChanged);
  typeText(edit.get(), typed);
  QTest::keyClick(edit.get(), Qt::Key_Return); // Enter (or leaving the field) finishes the entry
  QCOMPARE(edit->text(), text);
  QCOMPARE(edit->isValid(), valid);
  QCOMPARE(edit->isMarked(), !valid);
  // A refused entry stays visible and marked, but listeners are not told of it.
  QCOMPARE(changed.count(), valid ? 1 : 0);
  if (valid) {
    QCOMPARE(edit->date(), text);
    QCOMPARE(edit->toolTip(), QString());
  } else if (text.size() == 10) {
    // The mark carries the date check's own message.
    QCOMPARE(edit->checkMessage(), TLib::CheckDate(text));
    // An unfinished entry, shorter than the 10 characters of a full date, is left out of this
    // comparison.
    QCOMPARE(edit->toolTip(), edit->checkMessage());
    QVERIFY(edit->checkMessage() != QLatin1String("ACCEPTED"));
  }
}

void TstShamsiDateEdit::emptyText() {
  ShamsiDateEdit edit;
  QVERIFY(!edit.allowEmpty());
  QVERIFY(!edit.isValid());
  QVERIFY(!edit.isMarked()); // not marked before anything was entered
  edit.setText("1403/02/02");
  QSignalSpy changed(&edit, &ShamsiDateEdit::dateChanged);
  // Empty text is not allowed yet, so clearing makes the field invalid without a signal, and
  // date() goes on giving the old value.
  edit.clear();
  QVERIFY(!edit.isValid());
  QCOMPARE(changed.count(), 0);
  QCOMPARE(edit.date(), QStringLiteral("1403/02/02")); // the last accepted date stays

  // Allowing empty text judges the present contents anew: the field is already empty, so it
  // becomes valid at once, its date becomes empty and the signal is sent now.
  edit.setAllowEmpty(true);
  QVERIFY(edit.isValid());
  QCOMPARE(changed.count(), 1);
  QCOMPARE(edit.date(), QString());
  QCOMPARE(edit.property("allowEmpty").toBool(), true);
}

void TstShamsiDateEdit::setTextAndSignal() {
  ShamsiDateEdit edit;
  QSignalSpy changed(&edit, &ShamsiDateEdit::dateChanged);
  edit.setText("1403/05/10");
  // The same date again is no change, so the count stays at 1.
  edit.setText("1403/05/10");
  QCOMPARE(changed.count(), 1);
  edit.setText("1404/12/30"); // refused: marked, no signal, the date stays
  QCOMPARE(changed.count(), 1);
  QVERIFY(edit.isMarked());
  QCOMPARE(edit.date(), QStringLiteral("1403/05/10"));
  QCOMPARE(edit.text(), QStringLiteral("1404/12/30"));
  edit.setText("1403/12/30");
  QCOMPARE(changed.count(), 2);
  QVERIFY(!edit.isMarked());
  // Read by name, since the date must also be reachable as a Qt property.
  QCOMPARE(edit.property("date").toString(), QStringLiteral("1403/12/30"));
}

void TstShamsiDateEdit::popupOpensOnFieldMonth() {
  ShamsiDateEdit edit;
  edit.show();
  QVERIFY(QTest::qWaitForWindowExposed(&edit));
  edit.setFocus();
  QTest::keyClick(&edit, Qt::Key_F4); // an empty field opens on today's month
  ShamsiCalendarPopup *popup = edit.popup();
  QVERIFY(popup->isVisible());
  QCOMPARE(popup->year(), 1403);
  QCOMPARE(popup->month(), 6);
  QCOMPARE(popup->selectedDay(), 15);
  // Escape closes the popup without taking over its selected day, so the field stays empty.
  QTest::keyClick(popup, Qt::Key_Escape);
  QVERIFY(popup->isHidden());
  QCOMPARE(edit.text(), QString());

  edit.setText("1404/12/10");
  QTest::keyClick(&edit, Qt::Key_Down, Qt::AltModifier);
  QVERIFY(popup->isVisible());
  QCOMPARE(popup->year(), 1404);
  QCOMPARE(popup->month(), 12);
  QCOMPARE(popup->selectedDay(), 10);
  const QString folder = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
  if (!folder.isEmpty())
    QVERIFY(popup->grab().save(QDir(folder).filePath(QStringLiteral("shamsidateedit.png"))));
  // A month forward from Esfand crosses into the next year and keeps the selected day: 1404/12/10
  // becomes 1405/01/10.
  QTest::keyClick(popup, Qt::Key_PageDown);
  QCOMPARE(popup->year(), 1405);
  QCOMPARE(popup->month(), 1);
  QTest::keyClick(popup, Qt::Key_Return);
  QCOMPARE(edit.text(), QStringLiteral("1405/01/10"));
}

QTEST_MAIN(TstShamsiDateEdit)
#include "tst_shamsidateedit.moc"
