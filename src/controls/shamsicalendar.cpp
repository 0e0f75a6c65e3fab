/*
 * Shows one Solar month as a grid under a header for month and year, and reports the chosen day as
 * a text date. The popup holds the year, month and selected day; the month view keeps no date of
 * its own and asks the popup for day count, cell and selection whenever it paints or resolves a
 * click. Header, arrow buttons and keys change the month through setMonth, which settles the
 * values, updates the header and repaints. Clicks and Enter end in pickDay, which emits
 * datePicked.
 */
#include "controls/shamsicalendar.h"

#include "common/appvalues.h"
#include "common/calendar.h"
#include "common/clock.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCellWidth = 34;
constexpr int kCellHeight = 26;
// Six weeks are enough: a 31-day month starting in column 6 ends at slot 36, which is row 6.
constexpr int kRows = 7; // weekday initials + six weeks
constexpr int kFirstYear = 1250;
constexpr int kLastYear = 1500;

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Today's Solar date: the program's TodayDate, or the clock when it is not set.
bool today(int &year, int &month, int &day) {
  QString text = TodayDate;
  // A text shorter than the ten characters of yyyy/mm/dd cannot be cut at the fixed positions
  // below.
  if (text.size() < 10)
    text = TLib::ZvMiladyToShamsiStr(Clock::now());
  bool y = false, m = false, d = false;
  year = text.mid(0, 4).toInt(&y);
  month = text.mid(5, 2).toInt(&m);
  day = text.mid(8, 2).toInt(&d);
  // Fails when a piece is not a number; the two separators are skipped without being looked at.
  return y && m && d;
}

} // namespace

// ================================================================== popup

ShamsiCalendarPopup::ShamsiCalendarPopup(QWidget *parent) : QFrame(parent, Qt::Popup) {
  setObjectName(QStringLiteral("ShamsiCalendarPopup"));
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::StrongFocus);

  m_previous = new QToolButton(this);
  m_previous->setObjectName(QStringLiteral("PreviousMonth"));
  m_previous->setAutoRaise(true);
  m_next = new QToolButton(this);
  m_next->setObjectName(QStringLiteral("NextMonth"));
  m_next->setAutoRaise(true);
  m_monthBox = new QComboBox(this);
  m_monthBox->setObjectName(QStringLiteral("MonthBox"));
  for (int m = 1; m <= 12; ++m)
    m_monthBox->addItem(monthName(m), m);
  m_yearBox = new QSpinBox(this);
  m_yearBox->setObjectName(QStringLiteral("YearBox"));
  // The range is set before valueChanged is connected, so the value it forces does not reach
  // setMonth while the popup is half built.
  m_yearBox->setRange(kFirstYear, kLastYear);
  m_yearBox->setLayoutDirection(Qt::LeftToRight); // digits read left to right
  m_view = new ShamsiMonthView(this);
  m_view->setObjectName(QStringLiteral("MonthView"));

  // In a right-to-left window the earlier month is on the right.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  m_previous->setArrowType(rtl ? Qt::RightArrow : Qt::LeftArrow);
  m_next->setArrowType(rtl ? Qt::LeftArrow : Qt::RightArrow);

  auto *top = new QHBoxLayout;
  top->setSpacing(4);
  top->addWidget(m_previous);
  top->addWidget(m_monthBox, 1);
  top->addWidget(m_yearBox);
  top->addWidget(m_next);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(top);
  layout->addWidget(m_view);

  connect(m_previous, &QToolButton::clicked, this, &ShamsiCalendarPopup::previousMonth);
  connect(m_next, &QToolButton::clicked, this, &ShamsiCalendarPopup::nextMonth);
  // activated fires only on a choice by the user, so setting the index in code does not come back
  // here. Index 0 is month 1.
  connect(m_monthBox, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { setMonth(m_year, index + 1, m_selectedDay); });
  connect(m_yearBox, qOverload<int>(&QSpinBox::valueChanged), this, [this](int year) {
    if (year != m_year)
      setMonth(year, m_month, m_selectedDay);
  });

  int y = 0, m = 0, d = 0;
  if (today(y, m, d))
    setMonth(y, m, d);
  else
    syncHeader();
}

QString ShamsiCalendarPopup::monthName(int month) {
  static const QStringList names = {
      QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
      QStringLiteral("تیر"),     QStringLiteral("مرداد"),    QStringLiteral("شهریور"),
      QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
      QStringLiteral("دی"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند")};
  return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

QString ShamsiCalendarPopup::weekdayInitial(int column) {
  // شنبه، یکشنبه، دوشنبه، سه‌شنبه، چهارشنبه، پنجشنبه، جمعه
  static const QStringList initials = {QStringLiteral("ش"), QStringLiteral("ی"), QStringLiteral("د"),
                                       QStringLiteral("س"), QStringLiteral("چ"), QStringLiteral("پ"),
                                       QStringLiteral("ج")};
  return column >= 0 && column < 7 ? initials[column] : QString();
}

int ShamsiCalendarPopup::weekdayColumn(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
    return -1;
  // ShamsiToMilady writes the Gregorian date back into these variables. The range check above
  // comes first because narrowing to quint16 would turn a negative year into a large positive one.
  quint16 y = quint16(year), m = quint16(month), d = quint16(day);
  if (!ShamsiToMilady(y, m, d))
    return -1;
  const int dayOfWeek = QDate(y, m, d).dayOfWeek(); // 1 = Monday … 7 = Sunday
  // Sunday is 7 in Qt and gives 8 % 7 = 1, the second column.
  return (dayOfWeek + 1) % 7;                        // Saturday (6) -> 0, Friday (5) -> 6
}

void ShamsiCalendarPopup::setMonth(int year, int month, int selectedDay) {
  // Callers may pass a month outside 1 to 12: month 13 of 1402 becomes month 1 of 1403, and month
  // 0 of 1403 becomes month 12 of 1402.
  while (month < 1) {
    month += 12;
    --year;
  }
  while (month > 12) {
    month -= 12;
    ++year;
  }
  year = qBound(kFirstYear, year, kLastYear);
  m_year = year;
  m_month = month;
  // dayCount reads m_year and m_month, so both must be stored before this call.
  const int days = dayCount();
  // A selected day the new month lacks falls back to its last day, for example 31 to 30; 0 or less
  // means no selection.
  m_selectedDay = selectedDay <= 0 ? 0 : qMin(selectedDay, days);
  syncHeader();
  m_view->update();
}

void ShamsiCalendarPopup::setSelectedDay(int day) {
  // An impossible day clears the selection, where setMonth would shorten it to the month's end.
  m_selectedDay = day >= 1 && day <= dayCount() ? day : 0;
  m_view->update();
}

void ShamsiCalendarPopup::nextMonth() { setMonth(m_year, m_month + 1, m_selectedDay); }
void ShamsiCalendarPopup::previousMonth() { setMonth(m_year, m_month - 1, m_selectedDay); }

int ShamsiCalendarPopup::dayCount() const {
  return CalendarMonthDays(CalendarKind::Shamsi, quint16(m_year), quint16(m_month));
}

int ShamsiCalendarPopup::firstColumn() const { return weekdayColumn(m_year, m_month, 1); }

QPoint ShamsiCalendarPopup::dayCell(int day) const {
  const int first = firstColumn();
  if (day < 1 || day > dayCount() || first < 0)
    return QPoint(-1, -1);
  // Slots count from the first column of the first week. With the 1st in column 3, day 12 has slot
  // 14, hence column 0 of row 3; row 0 holds the weekday initials.
  const int slot = first + day - 1;
  return QPoint(slot % 7, 1 + slot / 7);
}

void ShamsiCalendarPopup::pickDay(int day) {
  if (day < 1 || day > dayCount())
    return;
  m_selectedDay = day;
  m_view->update();
  // Zero padding gives a fixed ten characters, such as 1403/02/05. The popup does not hide itself
  // here.
  emit datePicked(QStringLiteral("%1/%2/%3").arg(m_year, 4, 10, QLatin1Char('0')).arg(twoDigits(m_month),
                                                                                       twoDigits(day)));
}

void ShamsiCalendarPopup::moveSelection(int days) {
  // Without a selection the move counts from the 1st.
  int day = m_selectedDay > 0 ? m_selectedDay : 1;
  int year = m_year, month = m_month;
  day += days;
  // Going back borrows the length of the month before: day 3 moved by -7 is -4, and with 31 days
  // in the previous month it becomes 27.
  while (day < 1) {
    if (--month < 1) {
      month = 12;
      --year;
    }
    day += CalendarMonthDays(CalendarKind::Shamsi, quint16(year), quint16(month));
  }
  // The length is fetched again after each step because months differ: day 28 moved by 7 is 35,
  // which in a 30-day month becomes day 5 of the next.
  for (int n = CalendarMonthDays(CalendarKind::Shamsi, quint16(year), quint16(month)); day > n;
       n = CalendarMonthDays(CalendarKind::Shamsi, quint16(year), quint16(month))) {
    day -= n;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  // A move out of the year range is dropped whole. Left to setMonth, only the year would be
  // clamped and the selection would jump to an unrelated date.
  if (year < kFirstYear || year > kLastYear)
    return;
  setMonth(year, month, day);
}

void ShamsiCalendarPopup::keyPressEvent(QKeyEvent *event) {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  switch (event->key()) {
  // In a right-to-left grid later days lie to the left, so the two arrow keys swap direction.
  case Qt::Key_Left: moveSelection(rtl ? 1 : -1); return;
  case Qt::Key_Right: moveSelection(rtl ? -1 : 1); return;
  case Qt::Key_Up: moveSelection(-7); return;
  case Qt::Key_Down: moveSelection(7); return;
  case Qt::Key_PageUp: previousMonth(); return;
  case Qt::Key_PageDown: nextMonth(); return;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    pickDay(m_selectedDay > 0 ? m_selectedDay : 1);
    return;
  case Qt::Key_Escape: hide(); return;
  default: QFrame::keyPressEvent(event);
  }
}

void ShamsiCalendarPopup::syncHeader() {
  // Without the blockers, setting the year would emit valueChanged and could call setMonth again
  // from inside setMonth.
  const QSignalBlocker b1(m_monthBox), b2(m_yearBox);
  m_monthBox->setCurrentIndex(m_month - 1);
  m_yearBox->setValue(m_year);
}

// ============================================================== month view

ShamsiMonthView::ShamsiMonthView(ShamsiCalendarPopup *popup) : QWidget(popup), m_popup(popup) {
  setMouseTracking(false);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The fixed size policy holds the view to this size, so the grid fills it exactly: 238 by 182
// pixels.
QSize ShamsiMonthView::sizeHint() const { return QSize(7 * kCellWidth, kRows * kCellHeight); }

QRect ShamsiMonthView::cellRect(int row, int column) const {
  // Saturday stands at the start of the week: the right edge in right-to-left.
  const int x = layoutDirection() == Qt::RightToLeft ? width() - (column + 1) * kCellWidth : column * kCellWidth;
  // At a width of 238, column 0 starts at x = 204 in right-to-left and at 0 otherwise.
  return QRect(x, row * kCellHeight, kCellWidth, kCellHeight);
}

int ShamsiMonthView::dayAt(const QPoint &point) const {
  // Tries the same rectangles that painting uses, so a click always matches what is drawn. The
  // initials row and the blank cells belong to no day and give 0.
  for (int day = 1; day <= m_popup->dayCount(); ++day) {
    const QPoint cell = m_popup->dayCell(day);
    if (cellRect(cell.y(), cell.x()).contains(point))
      return day;
  }
  return 0;
}

void ShamsiMonthView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const QColor friday(190, 30, 45);

  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  p.fillRect(QRect(0, 0, width(), kCellHeight), palette().alternateBase());
  for (int c = 0; c < 7; ++c) {
    p.setPen(c == 6 ? friday : palette().color(QPalette::Text));
    p.drawText(cellRect(0, c), Qt::AlignCenter, ShamsiCalendarPopup::weekdayInitial(c));
  }
  p.setFont(font());

  int ty = 0, tm = 0, td = 0;
  // The outline for today needs year and month to match as well, or the same day number would be
  // marked in every month.
  const bool hasToday = today(ty, tm, td) && ty == m_popup->year() && tm == m_popup->month();
  for (int day = 1; day <= m_popup->dayCount(); ++day) {
    const QPoint cell = m_popup->dayCell(day);
    const QRect r = cellRect(cell.y(), cell.x()).adjusted(1, 1, -1, -1);
    // The selection takes precedence over the Friday colour, to keep the number readable on the
    // highlight.
    if (day == m_popup->selectedDay()) {
      p.fillRect(r, palette().highlight());
      p.setPen(palette().color(QPalette::HighlightedText));
    } else {
      p.setPen(cell.x() == 6 ? friday : palette().color(QPalette::Text));
    }
    p.drawText(r, Qt::AlignCenter, QString::number(day));
    if (hasToday && day == td) {
      p.setPen(palette().color(QPalette::Highlight));
      // drawRect with a thin pen reaches one pixel beyond the rectangle at the right and bottom,
      // so both are drawn in by one.
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }
}

void ShamsiMonthView::mouseReleaseEvent(QMouseEvent *event) {
  const int day = dayAt(event->position().toPoint());
  // A release outside the days gives 0 and leaves the selection as it was.
  if (day > 0)
    m_popup->pickDay(day);
}
