/*
 * Collects the figures of the home page for one date: sixty days of net sales as two series of
 * thirty, today's receipts by kind, the cheques falling due and the number of goods low in stock.
 * Returns are subtracted on their own date, so a day's figure can fall below zero.
 */
#include "money/core/homefigures.h"

#include "catalogue/core/stock.h"
#include "common/fastquery.h"
#include "common/invoicekinds.h"
#include "money/core/cheques.h"
#include "money/core/moneytext.h"
#include "money/core/payments.h"

#include <QHash>

namespace Money {

HomeFigures ReadHomeFigures(const QString &today) {
  HomeFigures h;
  h.today = today;
  // Going back 59 days covers 60 with today. If the date cannot be worked out, the figures are
  // returned with their lists empty.
  const QString first = AddDays(today, -59);
  if (first.isEmpty())
    return h;
  for (int i = 29; i >= 0; --i)
    h.days.append(AddDays(today, -i));
  QHash<QString, qint64> byDay;
  {
    TLib::FastQuery q(
        QStringLiteral("SELECT f.FactorDate, SUM(CASE WHEN f.FactorTypeId = 1 THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN f.FactorTypeId = 1 THEN f.TotalPrice ELSE -f.TotalPrice END) "
                       "FROM Factor f WHERE f.FactorTypeId IN (1, 4) AND ") +
            InvoiceKinds::CountsSql(QStringLiteral("f")) +
            QStringLiteral(" AND f.FactorDate >= ? AND f.FactorDate <= ? GROUP BY f.FactorDate"),
        {first, today});
    while (q.next()) {
      byDay.insert(q.text(0), q.intValue(2));
      if (q.text(0) == today) {
        h.salesCount = int(q.intValue(1));
        h.salesTotal = q.intValue(2);
      }
    }
  }
  // Both lists share an index: entry 0 pairs 29 days ago with 59 days ago, entry 29 today with 30
  // days ago. A day without invoices gives 0.
  for (int i = 0; i < 30; ++i) {
    h.sales.append(byDay.value(h.days.at(i)));
    h.salesBefore.append(byDay.value(AddDays(h.days.at(i), -30)));
  }
  {
    // Money paid back on returns is taken from the kind it was paid in.
    TLib::FastQuery q(
        QStringLiteral("SELECT p.PayKind, SUM(CASE WHEN f.FactorTypeId = 1 THEN p.Amount ELSE -p.Amount END) "
                       "FROM FactorPayment p JOIN Factor f ON f.FactorId = p.FactorId WHERE p.PayDate = ? "
                       "AND f.FactorTypeId IN (1, 4) AND ") +
            InvoiceKinds::CountsSql(QStringLiteral("f")) + QStringLiteral(" GROUP BY p.PayKind"),
        {today});
    while (q.next())
      if (q.intValue(0) >= Cash && q.intValue(0) <= ByCheque)
        h.received[size_t(q.intValue(0))] = q.intValue(1);
  }
  // Overdue open cheques are counted too, both received and issued.
  for (const ChequeRow &c : DueCheques(today, 7)) {
    ++h.chequesDue;
    h.chequesDueAmount += c.Amount;
  }
  h.lowStock = int(Catalogue::LowStock().size());
  return h;
}

} // namespace Money
