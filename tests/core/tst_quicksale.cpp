// The counter's sale: scans add a line or 1 more, "*" sets the last quantity,
// stock refuses; the tender (cash, card, both, change); the save stores the
// sale with its payments for the walk-in customer, made once.
#include "common/appvalues.h"
#include "common/records.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "counter/core/quicksale.h"

#include <QtTest>

using namespace Counter;
using namespace InvoiceFixture;

namespace {
void setCodes() {
  // Pen by barcode, Book by its shelf code, Cable by a Persian-digit barcode as a keyboard types it.
  TLib::ExecSql("UPDATE KalaOption SET BarCode = '6260000000011' WHERE KalaOptionId = ?", {Pen});
  TLib::ExecSql("UPDATE KalaOption SET KalaOptionCode = 'B-2' WHERE KalaOptionId = ?", {Book});
  TLib::ExecSql("UPDATE KalaOption SET BarCode = '1234' WHERE KalaOptionId = ?", {Cable});
}
} // namespace

class TestQuickSale : public QObject {
  Q_OBJECT

private slots:
  void init() { TodayDate = QStringLiteral("1404/05/10"); }

  void tender_data() {
    QTest::addColumn<qint64>("cash");
    QTest::addColumn<qint64>("card");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<qint64>("change");
    QTest::newRow("exact cash") << qint64(100000) << qint64(0) << true << qint64(100000) << qint64(0);
    QTest::newRow("cash with change") << qint64(150000) << qint64(0) << true << qint64(100000) << qint64(50000);
    QTest::newRow("card only") << qint64(0) << qint64(100000) << true << qint64(0) << qint64(0);
    QTest::newRow("mixed with change") << qint64(50000) << qint64(60000) << true << qint64(40000) << qint64(10000);
    QTest::newRow("short") << qint64(30000) << qint64(60000) << false << qint64(0) << qint64(0);
    QTest::newRow("card above total") << qint64(0) << qint64(100001) << false << qint64(0) << qint64(0);
    QTest::newRow("negative") << qint64(-1) << qint64(100001) << false << qint64(0) << qint64(0);
  }
  void tender() {
    QFETCH(qint64, cash);
    QFETCH(qint64, card);
    QFETCH(bool, ok);
    const TenderCheck c = CheckTender(100000, {cash, card});
    QCOMPARE(c.ok, ok);
    QVERIFY(c.ok || !c.message.isEmpty());
    if (ok) {
      QTEST(c.cashKept, "kept");
      QTEST(c.change, "change");
    }
  }

  void scansAndSave() {
    TestDb db;
    fillShop();
    setCodes();
    const auto start = stockSnapshot();
    QuickSale sale;
    sale.reset();
    const qint64 walkIn = sale.invoice().header.PersonId;
    QVERIFY(walkIn > 0);
    QCOMPARE(TLib::ScalarQuery("SELECT PersonFullName FROM Person WHERE PersonId = ?", {walkIn}).toString(),
             QStringLiteral("مشتری گذری"));

    QVERIFY(sale.scan("6260000000011").ok);
    QCOMPARE(sale.scan("6260000000011").index, 0); // again: one more on the same line
    QCOMPARE(sale.invoice().lines.at(0).Number, qint64(2));
    QVERIFY(sale.scan(" B-2 ").ok);
    QVERIFY(sale.scan(QStringLiteral("۱۲۳۴")).ok);
    const ScanResult unknown = sale.scan("999");
    QVERIFY(!unknown.ok && unknown.message.contains("999"));
    QVERIFY(sale.setLastQuantity("5").ok);
    QCOMPARE(sale.invoice().lines.at(2).Number, qint64(5));
    QVERIFY(!sale.setLastQuantity("0").ok);
    // Book has a stock of 5: a sixth is refused and the line keeps its quantity.
    for (int i = 0; i < 4; ++i)
      QVERIFY(sale.scan("B-2").ok);
    const ScanResult shortStock = sale.scan("B-2");
    QVERIFY(!shortStock.ok && !shortStock.message.isEmpty());
    QCOMPARE(sale.invoice().lines.at(1).Number, qint64(5));
    QVERIFY(sale.removeLine(1));
    QCOMPARE(sale.invoice().lines.size(), 2);

    const qint64 total = sale.total();
    QVERIFY(!sale.finish({total - 1, 0}).saved); // short: nothing stored
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Factor").toInt(), 0);
    const FinishResult done = sale.finish({50000, total - 40000});
    QVERIFY2(done.saved, qPrintable(done.message));
    QCOMPARE(done.change, qint64(10000));
    QVERIFY(sale.empty());
    QCOMPARE(TLib::ScalarQuery("SELECT Pay FROM Factor WHERE FactorId = ?", {done.FactorId}).toInt(), 1);
    QCOMPARE(TLib::ScalarQuery("SELECT GROUP_CONCAT(PayKind || ':' || Amount) FROM "
                               "(SELECT * FROM FactorPayment WHERE FactorId = ? ORDER BY PayKind)",
                               {done.FactorId})
                 .toString(),
             QStringLiteral("1:40000,2:%1").arg(total - 40000));
    QCOMPARE(stockOf(Pen), start.value(Pen) - 2);

    // The next customer is the same walk-in customer; no second one is made.
    QCOMPARE(sale.invoice().header.PersonId, walkIn);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Person WHERE PersonFullName = 'مشتری گذری'").toInt(), 1);
    QVERIFY(consistencyProblems(start).isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestQuickSale)
#include "tst_quicksale.moc"
