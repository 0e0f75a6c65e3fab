// The invoice kinds (FactorType ids, fixed by the shipped rows) and the one
// rule of which stored invoices count in money and stock sums.
#pragma once

#include <QString>

namespace InvoiceKinds {

constexpr int Sale = 1;
constexpr int Purchase = 2;
constexpr int ProForma = 3;
constexpr int SaleReturn = 4;

// SQL over a Factor row named `f`: the invoice counts in money and stock sums
// (it is not cancelled, nor a return of a cancelled sale).
QString CountsSql(const QString &f);

} // namespace InvoiceKinds
