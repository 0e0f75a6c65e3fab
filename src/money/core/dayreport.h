// The day's report (closing the till): for one day and optionally one user,
// the sales made (count, total, tax, discounts), the returns of sales made
// (count, total) and the net sales, what was received for sales by kind and
// what was paid back on returns by kind, what of the day's sales stays on
// credit, what was paid for purchases by kind, and the cash that should be in
// the till (cash received minus cash paid back and paid out). A cancelled sale
// and its returns count nowhere. A sale counts for the user who made it, a payment for
// the user who recorded it.
#pragma once

#include "common/records.h"
#include "report/core/tablereport.h"

#include <QString>
#include <array>

namespace Money {

struct DayReport {
  QString day;
  qint64 userId = 0; // 0 = every user
  int salesCount = 0;
  qint64 salesTotal = 0;
  qint64 salesTax = 0;
  qint64 salesDiscount = 0;
  int returnsCount = 0;
  qint64 returnsTotal = 0;
  qint64 netSales() const { return salesTotal - returnsTotal; }
  std::array<qint64, 5> received{}; // by PayKind 1..4 ([0] unused)
  qint64 receivedTotal() const { return received[1] + received[2] + received[3] + received[4]; }
  std::array<qint64, 5> refunded{}; // paid back on returns, by PayKind
  qint64 refundedTotal() const { return refunded[1] + refunded[2] + refunded[3] + refunded[4]; }
  qint64 onCredit = 0; // what the day's sales still ask, after their returns and payments
  int purchasesCount = 0;
  qint64 purchasesTotal = 0;
  std::array<qint64, 5> paidOut{}; // for purchases, by PayKind
  qint64 paidOutTotal() const { return paidOut[1] + paidOut[2] + paidOut[3] + paidOut[4]; }
  qint64 cashInTill() const { return received[1] - refunded[1] - paidOut[1]; }
};

DayReport ReadDayReport(const QString &day, qint64 userId = 0);

// The users the report can be asked for (id, first name and surname).
QVector<TLib::ListItem> ReportUsers();

// The report as rows of title and amount, for the window, the print and the export.
Report::TableReport DayReportTable(const DayReport &report, const QString &userName);

} // namespace Money
