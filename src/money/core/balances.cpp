#include "money/core/balances.h"

#include "common/fastquery.h"
#include "money/core/moneytext.h"
#include "money/core/payments.h"

namespace Money {

namespace {
constexpr int kSale = 1;
} // namespace

Balance PersonBalance(qint64 personId) {
  Balance b;
  TLib::FastQuery q(QStringLiteral("SELECT f.FactorTypeId, COALESCE(SUM(f.TotalPrice), 0), "
                                   "COALESCE(SUM((SELECT SUM(p.Amount) FROM FactorPayment p WHERE p.FactorId = f.FactorId)), 0) "
                                   "FROM Factor f WHERE f.PersonId = ? AND f.FactorTypeId IN (1, 2) AND IFNULL(f.Cancelled, 0) = 0 "
                                   "GROUP BY f.FactorTypeId"),
                    {personId});
  while (q.next()) {
    if (q.intValue(0) == kSale) {
      b.sales = q.intValue(1);
      b.received = q.intValue(2);
    } else {
      b.purchases = q.intValue(1);
      b.paid = q.intValue(2);
    }
  }
  return b;
}

QVector<StatementRow> PersonStatement(qint64 personId) {
  QVector<StatementRow> rows;
  // Invoices (order 0) and payments (order 1) of the person in one list.
  TLib::FastQuery q(QStringLiteral(
      "SELECT FactorDate, 0, FactorId, FactorTypeId, FactorNo, TotalPrice, 0 FROM Factor "
      "WHERE PersonId = ? AND FactorTypeId IN (1, 2) AND IFNULL(Cancelled, 0) = 0 "
      "UNION ALL "
      "SELECT p.PayDate, 1, f.FactorId, f.FactorTypeId, f.FactorNo, p.Amount, p.PayKind FROM FactorPayment p "
      "JOIN Factor f ON f.FactorId = p.FactorId WHERE f.PersonId = ? AND f.FactorTypeId IN (1, 2) "
      "AND IFNULL(f.Cancelled, 0) = 0 ORDER BY 1, 2, 3"),
      {personId, personId});
  qint64 balance = 0;
  while (q.next()) {
    StatementRow r;
    r.date = q.text(0);
    const bool payment = q.intValue(1) == 1;
    r.FactorId = q.intValue(2);
    const bool sale = q.intValue(3) == kSale;
    const QString number = QStringLiteral(" ش ") + QString::number(q.intValue(4));
    const qint64 amount = q.intValue(5);
    if (!payment) {
      r.text = (sale ? QStringLiteral("فاکتور فروش") : QStringLiteral("فاکتور خرید")) + number;
      (sale ? r.debit : r.credit) = amount;
    } else {
      r.text = (sale ? QStringLiteral("دریافت ") : QStringLiteral("پرداخت ")) + PayKindName(int(q.intValue(6))) +
               QStringLiteral(" بابت فاکتور") + number;
      (sale ? r.credit : r.debit) = amount;
    }
    balance += r.debit - r.credit;
    r.balance = balance;
    rows.append(r);
  }
  return rows;
}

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
  QString where = QStringLiteral("WHERE s.total - s.paid >= ?");
  QVariantList params{qMax<qint64>(1, filter.minimum)};
  if (filter.PersonGroupId != 0)
    where += QStringLiteral(" AND p.PersonGroupId = ?"), params << filter.PersonGroupId;
  if (filter.CityId != 0)
    where += QStringLiteral(" AND p.CityId = ?"), params << filter.CityId;
  TLib::FastQuery q(
      QStringLiteral("SELECT p.PersonId, p.PersonFullName, p.Mobile, s.total - s.paid, s.oldest FROM Person p JOIN "
                     "(SELECT f.PersonId, SUM(f.TotalPrice) AS total, SUM(COALESCE(x.paid, 0)) AS paid, "
                     " MIN(CASE WHEN COALESCE(x.paid, 0) < f.TotalPrice THEN f.FactorDate END) AS oldest "
                     " FROM Factor f LEFT JOIN (SELECT FactorId, SUM(Amount) AS paid FROM FactorPayment GROUP BY FactorId) x "
                     " ON x.FactorId = f.FactorId WHERE f.FactorTypeId = 1 AND IFNULL(f.Cancelled, 0) = 0 AND f.PersonId IS NOT NULL "
                     " GROUP BY f.PersonId) s "
                     "ON s.PersonId = p.PersonId ") +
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
