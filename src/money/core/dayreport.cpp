/*
 * Gathers one day's trade and payments into a DayReport and lays it out as a table of titles and
 * amounts. Two grouped queries fill the figures: invoices by their own date, and payments by the
 * date they were paid. Money received today for last week's sale therefore counts in the receipts
 * but not in the sales. The totals and the cash in the till are derived from these figures when
 * the table is built.
 */
#include "money/core/dayreport.h"

#include "common/fastquery.h"
#include "common/invoicekinds.h"
#include "money/core/moneytext.h"
#include "money/core/payments.h"

namespace Money {

DayReport ReadDayReport(const QString &day, qint64 userId) {
  DayReport r;
  r.day = day;
  r.userId = userId;
  // The user is matched on the invoice in one query and on the payment in the other, so a sale
  // made by one user and paid to another is split between them. With userId 0 neither condition is
  // added.
  const QString byInvoiceUser = userId > 0 ? QStringLiteral(" AND f.UserId = ?") : QString();
  const QString byPaymentUser = userId > 0 ? QStringLiteral(" AND p.UserId = ?") : QString();
  // Adds the user's value under the same test that adds the condition, so placeholders and values
  // match in number. The user goes last because his condition follows the date in the SQL.
  auto params = [&](QVariantList list) {
    if (userId > 0)
      list << userId;
    return list;
  };
  const QString counts = InvoiceKinds::CountsSql(QStringLiteral("f"));
  {
    // The day's invoices of each kind, and what the sales among them still ask.
    TLib::FastQuery q(QStringLiteral("SELECT f.FactorTypeId, COUNT(*), COALESCE(SUM(f.TotalPrice), 0), "
                                     "COALESCE(SUM(f.SumTax), 0), COALESCE(SUM(f.SumTakhfif), 0), "
                                     "COALESCE(SUM(CASE WHEN f.FactorTypeId = 1 AND %1 > 0 THEN %1 ELSE 0 END), 0) "
                                     "FROM Factor f WHERE f.FactorDate = ? AND f.FactorTypeId IN (1, 2, 4) AND %2")
                              .arg(LeftToPaySql(QStringLiteral("f")), counts) +
                          byInvoiceUser + QStringLiteral(" GROUP BY f.FactorTypeId"),
                      params({day}));
    while (q.next()) {
      switch (q.intValue(0)) {
      case InvoiceKinds::Sale:
        r.salesCount = int(q.intValue(1));
        r.salesTotal = q.intValue(2);
        r.salesTax = q.intValue(3);
        r.salesDiscount = q.intValue(4);
        // Summed sale by sale with overpaid ones taken as 0: 500 left on one sale and -200 on
        // another give 500, not 300.
        r.onCredit = q.intValue(5);
        break;
      case InvoiceKinds::SaleReturn:
        r.returnsCount = int(q.intValue(1));
        r.returnsTotal = q.intValue(2);
        break;
      default:
        r.purchasesCount = int(q.intValue(1));
        r.purchasesTotal = q.intValue(2);
      }
    }
  }
  {
    // The day's payments by kind: received for sales, paid back on returns,
    // paid out for purchases.
    TLib::FastQuery q(QStringLiteral("SELECT f.FactorTypeId, p.PayKind, SUM(p.Amount) FROM FactorPayment p "
                                     "JOIN Factor f ON f.FactorId = p.FactorId "
                                     "WHERE p.PayDate = ? AND f.FactorTypeId IN (1, 2, 4) AND ") +
                          counts + byPaymentUser + QStringLiteral(" GROUP BY f.FactorTypeId, p.PayKind"),
                      params({day}));
    while (q.next()) {
      const int kind = int(q.intValue(1));
      // Kinds outside 1 to 4 are skipped, as the kind is used as an index into arrays of five and
      // would otherwise land in the unused slot or beyond the end.
      if (kind < Cash || kind > ByCheque)
        continue;
      // The invoice's kind picks the array and the payment's kind the slot in it. A cash payment
      // on a purchase goes to paidOut[1], the same on a return to refunded[1].
      const int type = int(q.intValue(0));
      (type == InvoiceKinds::Purchase     ? r.paidOut
       : type == InvoiceKinds::SaleReturn ? r.refunded
                                          : r.received)[size_t(kind)] += q.intValue(2);
    }
  }
  return r;
}

QVector<TLib::ListItem> ReportUsers() {
  QVector<TLib::ListItem> out;
  TLib::FastQuery q(QStringLiteral("SELECT UserId, Name || ' ' || Family FROM Users ORDER BY UserId"));
  while (q.next())
    out.append({q.intValue(0), q.text(1)});
  return out;
}

// The user's name is used only when the report is for one user; otherwise the note says all users.
Report::TableReport DayReportTable(const DayReport &r, const QString &userName) {
  Report::TableReport t;
  t.title = QStringLiteral("گزارش روز");
  t.notes << QStringLiteral("تاریخ: ") + r.day;
  t.notes << QStringLiteral("کاربر: ") + (r.userId > 0 ? userName : QStringLiteral("همه کاربران"));
  t.headers = QStringList{QStringLiteral("شرح"), QStringLiteral("مبلغ (ریال)")};
  t.numberColumns = {1};
  // For amounts of money; the counts are added as plain numbers without it.
  auto add = [&t](const QString &title, qint64 amount) { t.rows.append({title, GroupedAmount(amount)}); };
  t.rows.append({QStringLiteral("تعداد فروش"), QString::number(r.salesCount)});
  add(QStringLiteral("جمع فروش"), r.salesTotal);
  add(QStringLiteral("مالیات فروش"), r.salesTax);
  add(QStringLiteral("تخفیف فروش"), r.salesDiscount);
  t.rows.append({QStringLiteral("تعداد برگشت از فروش"), QString::number(r.returnsCount)});
  add(QStringLiteral("جمع برگشت از فروش"), r.returnsTotal);
  add(QStringLiteral("فروش خالص"), r.netSales());
  for (int kind = Cash; kind <= ByCheque; ++kind)
    add(QStringLiteral("دریافت ") + PayKindName(kind), r.received[size_t(kind)]);
  add(QStringLiteral("جمع دریافت"), r.receivedTotal());
  for (int kind = Cash; kind <= Transfer; ++kind) // a return is not paid back by cheque
    add(QStringLiteral("پس دادن ") + PayKindName(kind) + QStringLiteral(" بابت برگشت"), r.refunded[size_t(kind)]);
  // Takes off what was paid back on returns in all kinds, but not what was paid for purchases.
  add(QStringLiteral("دریافت خالص"), r.receivedTotal() - r.refundedTotal());
  add(QStringLiteral("فروش نسیه (مانده فروش امروز)"), r.onCredit);
  t.rows.append({QStringLiteral("تعداد خرید"), QString::number(r.purchasesCount)});
  add(QStringLiteral("جمع خرید"), r.purchasesTotal);
  for (int kind = Cash; kind <= ByCheque; ++kind)
    add(QStringLiteral("پرداخت خرید ") + PayKindName(kind), r.paidOut[size_t(kind)]);
  // Cash alone, less both refunds and purchases: 1000 received, 100 paid back and 300 paid out
  // leave 600, however much came in by other kinds.
  t.footer = QStringList{QStringLiteral("نقد صندوق"), GroupedAmount(r.cashInTill())};
  return t;
}

} // namespace Money
