// What the home page shows at a glance: today's sales and what was received by
// kind, the sales of the last 30 days beside the 30 days before, the open
// cheques falling due within the week, and how many goods are running out.
// Sales are net of the returns made on the same day, receipts net of what was
// paid back on returns; a cancelled sale and its returns count nowhere.
#pragma once

#include <QString>
#include <QVector>
#include <array>

namespace Money {

struct HomeFigures {
  QString today;
  int salesCount = 0;
  qint64 salesTotal = 0; // less the day's returns
  std::array<qint64, 5> received{}; // by PayKind 1..4
  QVector<QString> days;            // the last 30 days, oldest first
  QVector<qint64> sales;            // their sales totals
  QVector<qint64> salesBefore;      // the 30 days before them, day by day
  int chequesDue = 0;               // open cheques due within 7 days, overdue ones included
  qint64 chequesDueAmount = 0;
  int lowStock = 0;
};

HomeFigures ReadHomeFigures(const QString &today);

} // namespace Money
