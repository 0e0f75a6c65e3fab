// The drop-down month calendar of ShamsiDateEdit: one Solar Hijri month,
// Saturday-first weeks, Persian month names and weekday initials. Days and
// weekdays come from the program's calendar module.
#pragma once

#include <QFrame>

class QComboBox;
class QSpinBox;
class QToolButton;
class ShamsiMonthView;

class ShamsiCalendarPopup : public QFrame {
  Q_OBJECT
public:
  explicit ShamsiCalendarPopup(QWidget *parent = nullptr);

  // Shows a month and marks one of its days (0 marks none).
  void setMonth(int year, int month, int selectedDay = 0);
  int year() const { return m_year; }
  int month() const { return m_month; }
  int selectedDay() const { return m_selectedDay; }
  void setSelectedDay(int day);
  void nextMonth();
  void previousMonth();

  // Days of the shown month and the column (0 = Saturday) of its first day.
  int dayCount() const;
  int firstColumn() const;
  // Where a day of the shown month stands: x = column (0 = Saturday),
  // y = week row from 1; (-1, -1) for a day the month does not have.
  QPoint dayCell(int day) const;
  // What a click on the day does.
  void pickDay(int day);

  static QString monthName(int month);     // 1 = فروردین … 12 = اسفند
  static QString weekdayInitial(int column); // 0 = Saturday … 6 = Friday
  // Column of a Solar date in a Saturday-first week; -1 for an invalid date.
  static int weekdayColumn(int year, int month, int day);

  ShamsiMonthView *monthView() const { return m_view; }

signals:
  void datePicked(const QString &text);

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  friend class ShamsiMonthView;
  void moveSelection(int days);
  void syncHeader();

  int m_year = 1403;
  int m_month = 1;
  int m_selectedDay = 0;
  QToolButton *m_previous = nullptr;
  QToolButton *m_next = nullptr;
  QComboBox *m_monthBox = nullptr;
  QSpinBox *m_yearBox = nullptr;
  ShamsiMonthView *m_view = nullptr;
};

// The painted day grid of the popup.
class ShamsiMonthView : public QWidget {
  Q_OBJECT
public:
  explicit ShamsiMonthView(ShamsiCalendarPopup *popup);
  QSize sizeHint() const override;
  // The rectangle of a grid cell; row 0 holds the weekday initials.
  QRect cellRect(int row, int column) const;
  // The day under a point, 0 when none.
  int dayAt(const QPoint &point) const;

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  ShamsiCalendarPopup *m_popup;
};
