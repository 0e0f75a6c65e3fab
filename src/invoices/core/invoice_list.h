// The invoice list's statement: the invoice headers passing the list's
// filters, newest first. Every tab runs the same builder; only which
// conditions are present and their bound values differ, so no value the
// user typed or chose ever becomes part of the SQL text.
#pragma once

#include <QString>
#include <QVariantList>

namespace Invoices {

struct ListFilter {
  int factorTypeId = 0;      // the open tab: 0 every kind, 1 sale, 2 purchase, 3 pro-forma
  int printTypeChoice = 0;   // radio group: 0 both, 1 official, 2 unofficial
  int printTypeId = 0;       // print-type box: 0 empty, 1 or 2; applies together with the radio group
  QString fromDate;          // yyyy/mm/dd, empty = no lower bound
  QString toDate;            // yyyy/mm/dd, empty = no upper bound
  qint64 personId = 0;       // 0 = every customer
  QString fiscalYear;        // four digits, or empty
  bool unpaidOnly = false;   // sales and purchases not paid yet
  int taxFilter = 0;         // TaxFilter: 0 any, 1..6 one TaxState, Attention waiting or rejected
};

struct ListStatement {
  QString sql;
  QVariantList params;
  QString error; // why the filter cannot run (then sql is empty)
  bool ok() const { return error.isEmpty(); }
};

// The year box takes four digits; anything else is refused with this text.
extern const QString kBadFiscalYear;

// SELECT FactorNo, FactorDate, PersonId, PersonFullName, FactorPrintTypeId,
// FactorPrintTypeName, NaghdPay, SumPrice, SumTakhfif, SumTax, TotalPrice,
// FactorId, Pay, FactorTypeId, NaghdPayStr, PayStr, FactorTypeName, TaxState (a TaxState),
// TaxStateName (its text) ... ORDER BY FactorId DESC.
// The fiscal year is the date range of that year: "1403/" <= FactorDate < "1403" + "0".
ListStatement BuildListStatement(const ListFilter &filter);

// The amounts of a list that holds several kinds, kept apart: a sale and a
// purchase are never added into one figure. What the list shows under "همه"
// and the customer file under its invoices.
struct KindSums {
  qint64 sale = 0;
  qint64 purchase = 0;
  qint64 proForma = 0;
  qint64 saleReturn = 0;
  // Adds one listed invoice's amount to its kind.
  void add(int factorTypeId, qint64 amount);
  // "فروش: …   خرید: …   فروش منهای خرید: …   پیش‌فاکتور: …", amounts grouped;
  // with returns listed, "برگشت از فروش: …" after the sales, and they come off
  // the sales less purchases.
  QString text() const;
};

// "نقدی" / "غیر نقدی" and "پرداخت شده" / "پرداخت نشده", as the list shows them.
QString NaghdPayText(bool naghdPay);
QString PayText(bool pay);

} // namespace Invoices
