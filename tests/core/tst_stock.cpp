// Stock: the options running out (with the last purchase price and supplier)
// and the stock card of an option with its running stock, against hand-worked
// figures.
#include "catalogue/core/stock.h"
#include "common/appvalues.h"
#include "common/records.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"

#include <QtTest>

using namespace Invoices;
using namespace InvoiceFixture;

namespace {
qint64 move(int kind, qint64 person, const QString &date, qint64 option, const QString &quantity, const QString &price) {
  Invoice inv = NewInvoice(kind, person);
  inv.header.FactorDate = date;
  LineEntry e;
  e.kalaOptionId = option;
  e.kalaOptionName = QStringLiteral("كالا");
  e.quantity = quantity;
  e.price = price;
  if (!EnterLine(inv, e).ok || !SaveInvoice(inv).saved)
    qFatal("invoice not saved");
  return inv.header.FactorNo;
}
} // namespace

class TestStock : public QObject {
  Q_OBJECT

private slots:
  void lowStockAndStockCard() {
    TestDb db;
    TodayDate = QStringLiteral("1404/05/10");
    fillShop();
    // Book: stock 5, minimum 3. Pen: stock 10, minimum 2. Cable: stock 1000, no minimum.
    TLib::ExecSql("UPDATE KalaOption SET MinNumber = 3 WHERE KalaOptionId = ?", {Book});
    TLib::ExecSql("UPDATE KalaOption SET MinNumber = 2 WHERE KalaOptionId = ?", {Pen});
    TLib::ExecSql("UPDATE KalaOption SET MinNumber = 0 WHERE KalaOptionId = ?", {Repair}); // a service: never listed
    move(Purchase, CompanyWithId, "1404/05/02", Book, "4", "200000"); // 9
    move(Purchase, UnofficialPerson, "1404/05/03", Book, "1", "210000"); // 10, the last purchase
    move(Sale, UnofficialPerson, "1404/05/04", Book, "6", "250000");  // 4
    move(Sale, UnofficialPerson, "1404/05/05", Book, "2", "250000");  // 2: at or below 3
    move(ProForma, UnofficialPerson, "1404/05/06", Book, "1", "250000"); // moves nothing
    TLib::ExecSql("UPDATE KalaOption SET Number = -2 WHERE KalaOptionId = ?", {Cable}); // below zero

    QStringList low;
    for (const Catalogue::LowStockRow &r : Catalogue::LowStock())
      low << QStringLiteral("%1:%2:%3:%4:%5")
                 .arg(r.KalaOptionId)
                 .arg(r.stock)
                 .arg(r.MinNumber ? QString::number(*r.MinNumber) : QStringLiteral("-"))
                 .arg(r.lastPrice ? QString::number(*r.lastPrice) : QStringLiteral("-"))
                 .arg(r.lastSupplier);
    const QString lastSupplier =
        TLib::ScalarQuery("SELECT PersonFullName FROM Person WHERE PersonId = ?", {UnofficialPerson}).toString();
    QCOMPARE(low, (QStringList{QStringLiteral("%1:-2:-:-:").arg(Cable),
                               QStringLiteral("%1:2:3:210000:%2").arg(Book).arg(lastSupplier)}));

    const auto card = Catalogue::ReadStockCard(Book);
    QVERIFY(card);
    QCOMPARE(card->start, qint64(5));
    QStringList rows;
    for (const Catalogue::StockCardRow &r : card->rows)
      rows << QStringLiteral("%1 +%2 -%3 =%4").arg(r.date).arg(r.in).arg(r.out).arg(r.stock);
    QCOMPARE(rows, (QStringList{"1404/05/02 +4 -0 =9", "1404/05/03 +1 -0 =10", "1404/05/04 +0 -6 =4",
                                "1404/05/05 +0 -2 =2"}));
    QCOMPARE(card->rows.last().stock, stockOf(Book));
    QVERIFY(!Catalogue::ReadStockCard(Repair)); // a service has no card
    QCOMPARE(Catalogue::StockCardTable(*card).rows.size(), 4);
  }
};

QTEST_GUILESS_MAIN(TestStock)
#include "tst_stock.moc"
