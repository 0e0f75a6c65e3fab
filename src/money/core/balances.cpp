/*
 * Works out what a person and the shop owe each other, straight from the Factor and FactorPayment
 * tables. One query sums a person's invoices and payments by kind, another lists them in date
 * order with a running balance, and a third finds the customers whose sales are not paid up. The
 * debtor search looks at sales with their returns and payments, while the other two queries take
 * in purchases as well. The table functions run no query: they turn the rows already read into
 * text with grouped amounts and add a footer of sums.
 */
#include "money/core/balances.h"

#include "common/fastquery.h"
#include "common/invoicekinds.h"
#include "money/core/moneytext.h"
#include "money/core/payments.h"

namespace Money {

// The payments are summed in a subquery for each invoice instead of a join, because a join would
// repeat the invoice's total for each payment: an invoice of 1000 paid as 300 and 200 would count
// as 2000. An invoice without payments gives NULL there, which the outer SUM passes over. A kind
// the person has no invoices of returns no row, so its two fields stay 0.
Balance PersonBalance(qint64 personId) {
  Balance b;
  TLib::FastQuery q(
      QStringLiteral(
          "SELECT f.FactorTypeId, COALESCE(SUM(f.TotalPrice), 0), "
          "COALESCE(SUM((SELECT SUM(p.Amount) FROM FactorPayment p WHERE p.FactorId = f.FactorId)), 0) "
          "FROM Factor f WHERE f.PersonId = ? AND f.FactorTypeId IN (1, 2, 4) AND ") +
          InvoiceKinds::CountsSql(QStringLiteral("f")) + QStringLiteral(" GROUP BY f.FactorTypeId"),
      {personId});
  while (q.next()) {
    switch (q.intValue(0)) {
    case InvoiceKinds::Sale:
      b.sales = q.intValue(1);
      b.received = q.intValue(2);
      break;
    case InvoiceKinds::SaleReturn:
      b.returned = q.intValue(1);
      b.refunded = q.intValue(2);
      break;
    // The query lets in kinds 1, 2 and 4 alone, so what is left here is a purchase. A kind added
    // to the query needs its own case, or it would overwrite the purchase figures.
    default:
      b.purchases = q.intValue(1);
      b.paid = q.intValue(2);
    }
  }
  return b;
}

// The constant in the second column (0 for an invoice, 1 for a payment) tells the rows apart and
// also sorts invoices before payments of the same date. The balance is summed in row order, so a
// change to the ORDER BY changes the balance shown on each row, though not the last one.
QVector<StatementRow> PersonStatement(qint64 personId) {
  QVector<StatementRow> rows;
  // Invoices (order 0) and payments (order 1) of the person in one list.
  const QString counts = InvoiceKinds::CountsSql(QStringLiteral("f"));
  // Both halves must give the same seven columns in the same order, as the loop reads them by
  // position. The one arg() fills both %1 places, and the person is bound twice, once for each
  // half.
  TLib::FastQuery q(QStringLiteral(
      "SELECT f.FactorDate, 0, f.FactorId, f.FactorTypeId, f.FactorNo, f.TotalPrice, 0 FROM Factor f "
      "WHERE f.PersonId = ? AND f.FactorTypeId IN (1, 2, 4) AND %1 "
      "UNION ALL "
      "SELECT p.PayDate, 1, f.FactorId, f.FactorTypeId, f.FactorNo, p.Amount, p.PayKind FROM FactorPayment p "
      "JOIN Factor f ON f.FactorId = p.FactorId WHERE f.PersonId = ? AND f.FactorTypeId IN (1, 2, 4) "
      "AND %1 ORDER BY 1, 2, 3").arg(counts),
      {personId, personId});
  qint64 balance = 0;
  while (q.next()) {
    StatementRow r;
    r.date = q.text(0);
    const bool payment = q.intValue(1) == 1;
    r.FactorId = q.intValue(2);
    const int kind = int(q.intValue(3));
    // What adds to the person's debt: a sale, a payment made to him (for a
    // purchase, or paid back on a return).
    const bool owes = (kind == InvoiceKinds::Sale) != payment;
    const QString number = QStringLiteral(" ش ") + QString::number(q.intValue(4));
    const qint64 amount = q.intValue(5);
    if (!payment) {
      r.text = (kind == InvoiceKinds::Sale         ? QStringLiteral("فاکتور فروش")
                : kind == InvoiceKinds::SaleReturn ? QStringLiteral("برگشت از فروش")
                                                   : QStringLiteral("فاکتور خرید")) +
               number;
    } else if (kind == InvoiceKinds::SaleReturn) {
      r.text = QStringLiteral("پس دادن ") + PayKindName(int(q.intValue(6))) + QStringLiteral(" بابت برگشت از فروش") +
               number;
    } else {
      r.text = (kind == InvoiceKinds::Sale ? QStringLiteral("دریافت ") : QStringLiteral("پرداخت ")) +
               PayKindName(int(q.intValue(6))) + QStringLiteral(" بابت فاکتور") + number;
    }
    (owes ? r.debit : r.credit) = amount;
    // One side of the row holds the amount and the other stays 0. A sale of 1000 gives balance
    // 1000, 400 received for it 600, a return of 200 brings 400, and paying those 200 back brings
    // 600 again.
    balance += r.debit - r.credit;
    r.balance = balance;
    rows.append(r);
  }
  return rows;
}

// A zero debit or credit is left blank, but a zero balance is printed. The footer's last cell is
// total debit less total credit, which equals the last row's balance as long as the rows start
// from zero, as those of PersonStatement do.
Report::TableReport StatementTable(const QString &personName, const QVector<StatementRow> &rows) {
  Report::TableReport t;
  t.title = QStringLiteral("صورت حساب ") + personName;
  t.headers = QStringList{QStringLiteral("تاریخ"), QStringLiteral("شرح"), QStringLiteral("بدهکار"),
                          QStringLiteral("بستانکار"), QStringLiteral("مانده")};
  t.numberColumns = {0, 2, 3, 4};
  qint64 debit = 0, credit = 0;
  for (const StatementRow &r : rows) {
    t.rows.append({r.date, r.text, r.debit ? GroupedAmount(r.debit) : QString(),
                   r.credit ? GroupedAmount(r.credit) : QString(), GroupedAmount(r.balance)});
    debit += r.debit;
    credit += r.credit;
  }
  t.footer = QStringList{QString(), QStringLiteral("جمع"), GroupedAmount(debit), GroupedAmount(credit),
                         GroupedAmount(debit - credit)};
  return t;
}

QVector<Debtor> Debtors(const DebtorFilter &filter, const QString &today) {
  QString where = QStringLiteral("WHERE s.owed >= ?");
  // The bound is at least 1 even when the filter asks for 0 or less, so people who are settled or
  // in credit stay out. This value comes first because its placeholder is first; each later
  // condition adds its value together with its text.
  QVariantList params{qMax<qint64>(1, filter.minimum)};
  if (filter.PersonGroupId != 0)
    where += QStringLiteral(" AND p.PersonGroupId = ?"), params << filter.PersonGroupId;
  if (filter.CityId != 0)
    where += QStringLiteral(" AND p.CityId = ?"), params << filter.CityId;
  // Each sale's left to pay, after its returns and payments (below 0 when it
  // was paid beyond them), worked out once per sale.
  const QString left = LeftToPaySql(QStringLiteral("f"));
  // A sale paid beyond its total lowers what the person owes on others: 500 left on one and -200
  // on another make 300. The oldest date looks only at sales with something left, so the overpaid
  // one cannot supply it. Purchases from the same person are not set against the debt.
  TLib::FastQuery q(
      QStringLiteral("WITH l AS MATERIALIZED (SELECT f.PersonId, f.FactorDate, %1 AS owed FROM Factor f "
                     " WHERE f.FactorTypeId = 1 AND COALESCE(f.Cancelled, 0) = 0 AND f.PersonId IS NOT NULL) "
                     "SELECT p.PersonId, p.PersonFullName, p.Mobile, s.owed, s.oldest FROM Person p JOIN "
                     "(SELECT l.PersonId, SUM(l.owed) AS owed, MIN(CASE WHEN l.owed > 0 THEN l.FactorDate END) AS oldest "
                     " FROM l GROUP BY l.PersonId) s "
                     "ON s.PersonId = p.PersonId ")
              .arg(left) +
          where + QStringLiteral(" ORDER BY s.oldest, p.PersonId"),
      params);
  QVector<Debtor> out;
  while (q.next()) {
    Debtor d;
    d.PersonId = q.intValue(0);
    d.PersonFullName = q.isNull(1) ? QString() : q.text(1);
    d.Mobile = q.isNull(2) ? QString() : q.text(2);
    d.owed = q.intValue(3);
    d.oldestUnpaid = q.isNull(4) ? QString() : q.text(4);
    d.days = d.oldestUnpaid.isEmpty() ? 0 : DaysBetween(d.oldestUnpaid, today);
    out.append(d);
  }
  return out;
}

// The date given here only goes into the note; the days were already counted by Debtors, so both
// calls need the same date for the table to agree with itself.
Report::TableReport DebtorsTable(const QVector<Debtor> &debtors, const QString &today) {
  Report::TableReport t;
  t.title = QStringLiteral("بدهکاران");
  t.notes << QStringLiteral("تا تاریخ ") + today;
  t.headers = QStringList{QStringLiteral("مشتری"), QStringLiteral("موبایل"), QStringLiteral("مانده بدهی"),
                          QStringLiteral("قدیمی‌ترین فاکتور پرداخت نشده"), QStringLiteral("روز")};
  t.numberColumns = {1, 2, 3, 4};
  qint64 sum = 0;
  for (const Debtor &d : debtors) {
    t.rows.append({d.PersonFullName, d.Mobile, GroupedAmount(d.owed), d.oldestUnpaid, QString::number(d.days)});
    sum += d.owed;
  }
  t.footer = QStringList{QStringLiteral("جمع"), QString(), GroupedAmount(sum), QString(), QString()};
  return t;
}

} // namespace Money
