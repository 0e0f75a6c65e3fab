// The day's report (docked): a day (today at first) and a user (every user at
// first), the figures of that day as a table, printed on A4 or the 80 mm
// roll, saved as PDF or exported.
#pragma once

#include "money/core/dayreport.h"

#include <QWidget>

class QLabel;
class ShamsiDateEdit;
class ZvCombo;
class ZvGrid;

class TDayReportForm : public QWidget {
  Q_OBJECT
public:
  explicit TDayReportForm(QWidget *parent = nullptr);

  const Money::DayReport &report() const { return m_report; }
  ZvGrid *grid() const { return m_grid; }
  Report::TableReport table() const;

public slots:
  void load();

private:
  Money::DayReport m_report;
  QLabel *m_info = nullptr;
  ShamsiDateEdit *m_day = nullptr;
  ZvCombo *m_user = nullptr;
  ZvGrid *m_grid = nullptr;
};
