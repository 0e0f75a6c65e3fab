// A small shop for the invoice tests: goods with stock, goods without a stock
// figure, services, and customers of each kind. Also the checks every invoice
// test ends with: headers agree with their lines, and each option's stock is
// its starting stock moved by the stored invoices.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace InvoiceFixture {

// Option ids seeded by fillShop().
enum : qint64 {
  Pen = 1,        // goods, stock 10, price 33,333
  Book = 2,       // goods, stock 5, price 250,000
  Lamp = 3,       // goods, stock NULL, price 1,200,000
  Repair = 4,     // service, price 500,000
  Delivery = 5,   // service, price 90,000
  Cable = 6,      // goods, stock 1000, price 12,500
};
// Customers: 1 official (RasmiOrNot 1), 2 unofficial (RasmiOrNot 0),
// 3 legal entity with a national id and no RasmiOrNot, 4 legal entity without a national id.
enum : qint64 { OfficialPerson = 1, UnofficialPerson = 2, CompanyWithId = 3, CompanyWithoutId = 4 };

void fillShop();
// Adds `count` more goods options (ids from 100) with stock 500..1499, a third of them services.
void fillManyOptions(int count);

// Stores an invoice of one line of the option (1 = sale) through the program's
// save, as a window or another station would; stops the test when refused.
// Returns its FactorId.
qint64 storeInvoice(int kind, qint64 personId, qint64 option, const QString &quantity, const QString &price);

// Stock per option, NULL as 0.
QHash<qint64, qint64> stockSnapshot();
// Stock of one option; -999999 when NULL (so a test can tell NULL from 0).
qint64 stockOf(qint64 kalaOptionId);

// Problems found; empty when everything agrees:
// - each header's SumPrice, SumTakhfif, SumTax, TotalPrice, RowNumber against its lines,
// - each line's SumPrice = Price x Number and TotalPrice = SumPrice - Takhfif + Tax,
// - lines without a header,
// - each option's stock = start + moves of the stored sale and purchase invoices.
QStringList consistencyProblems(const QHash<qint64, qint64> &startStock);

} // namespace InvoiceFixture

// In a test function: fails with every problem consistencyProblems finds.
#define CONSISTENT(start)                                                                                             \
  do {                                                                                                                \
    const QStringList problems = InvoiceFixture::consistencyProblems(start);                                          \
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));                                                   \
  } while (false)
