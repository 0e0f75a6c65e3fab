// What customers and suppliers owe: the balance of one person, the statement
// of every invoice and payment with its running balance, and the debtors.
//
// The running balance is what the person owes the shop: a sale adds its total,
// a payment received for it subtracts, a return of it subtracts its total and
// money paid back on the return adds; a purchase from the person subtracts its
// total, a payment made for it adds. Pro-formas, cancelled sales and their
// returns count for nothing.
#pragma once

#include "report/core/tablereport.h"

#include <QString>
#include <QVector>

namespace Money {

struct Balance {
  qint64 sales = 0;
  qint64 received = 0;
  qint64 returned = 0; // the totals of returns of his sales
  qint64 refunded = 0; // paid back to him on them
  qint64 purchases = 0;
  qint64 paid = 0;
  qint64 salesOwed() const { return sales - returned - received + refunded; } // the customer owes the shop
  qint64 purchasesOwed() const { return purchases - paid; } // the shop owes the supplier
  qint64 net() const { return salesOwed() - purchasesOwed(); }
};
Balance PersonBalance(qint64 personId);

struct StatementRow {
  QString date;
  QString text;      // "فاکتور فروش ش 12", "برگشت از فروش ش 3", "دریافت نقد بابت فاکتور ش 12", ...
  qint64 FactorId = 0;
  qint64 debit = 0;  // adds to what the person owes
  qint64 credit = 0; // takes from it
  qint64 balance = 0;
};
// Oldest first; on one date the invoices before their payments.
QVector<StatementRow> PersonStatement(qint64 personId);
Report::TableReport StatementTable(const QString &personName, const QVector<StatementRow> &rows);

struct DebtorFilter {
  int PersonGroupId = 0;  // 0 = any
  qint64 CityId = 0;      // 0 = any
  qint64 minimum = 1;     // at least this much owed
};
struct Debtor {
  qint64 PersonId = 0;
  QString PersonFullName;
  QString Mobile;
  qint64 owed = 0;
  QString oldestUnpaid; // date of the oldest sale not paid in full
  int days = 0;         // from it to today
};
// Oldest unpaid invoice first.
QVector<Debtor> Debtors(const DebtorFilter &filter, const QString &today);
Report::TableReport DebtorsTable(const QVector<Debtor> &debtors, const QString &today);

} // namespace Money
