// The day's report of a fixture day against figures worked out by hand, for
// every user and for one cashier; its print on A4 and on an 80 mm roll.
#include "common/appvalues.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"
#include "money/core/dayreport.h"
#include "money/core/payments.h"
#include "security/core/securityvalues.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Invoices;
using namespace InvoiceFixture;
using namespace Money;

namespace {

// Saves an invoice with a single repair line of quantity 1, so its total is price less discount.
// The user is a global that must be set before saving, as the report for one cashier depends on
// it. A refusal ends the run, because figures from a half-filled day would mean nothing.
qint64 invoice(int kind, const QString &date, qint64 price, qint64 discount, bool cash, qint64 user) {
  CurrentUserId = user;
  Invoice inv = NewInvoice(kind, UnofficialPerson);
  inv.header.FactorDate = date;
  LineEntry e;
  e.kalaOptionId = Repair;
  e.kalaOptionName = QStringLiteral("تعمير");
  e.quantity = QStringLiteral("1");
  e.price = QString::number(price);
  e.discount = QString::number(discount);
  inv.header.NaghdPay = cash;
  if (!EnterLine(inv, e).ok || !SaveInvoice(inv).saved)
    qFatal("invoice not saved");
  return inv.header.FactorId;
}

// Books the payment under its own date and user, which may differ from the invoice's. A cheque
// also carries its details; the other kinds leave them unset.
void pay(qint64 factorId, int kind, qint64 amount, const QString &date, qint64 user) {
  CurrentUserId = user;
  PaymentEntry p;
  p.FactorId = factorId;
  p.PayKind = kind;
  p.Amount = amount;
  p.PayDate = date;
  if (kind == ByCheque)
    p.cheque = ChequeEntry{QStringLiteral("1"), QString(), QString(), QStringLiteral("1404/06/01"), QString()};
  if (!RecordPayment(p).ok)
    qFatal("payment refused");
}

} // namespace

class TestDayReport : public QObject {
  Q_OBJECT

private slots:
  void fixtureDay() {
    TestDb db;
    // Set before the shop is filled, so that today is the fixture's day and not the machine's.
    TodayDate = QStringLiteral("1404/05/10");
    fillShop();
    const QString day = QStringLiteral("1404/05/10"), before = QStringLiteral("1404/05/09");
    invoice(Sale, day, 110000, 10000, true, 1);                 // cash sale 100,000 by user 1
    const qint64 credit = invoice(Sale, day, 200000, 0, false, 2); // credit sale by user 2
    pay(credit, Card, 50000, day, 2);
    pay(credit, ByCheque, 20000, day, 2);
    const qint64 yesterday = invoice(Sale, before, 30000, 0, false, 1);
    pay(yesterday, Transfer, 30000, day, 1); // yesterday's sale paid today
    invoice(Purchase, day, 80000, 0, true, 1); // paid in cash
    invoice(ProForma, day, 999000, 0, false, 1);
    pay(credit, Cash, 5000, QStringLiteral("1404/05/11"), 2); // tomorrow: not in the day

    const DayReport all = ReadDayReport(day);
    QCOMPARE(all.salesCount, 2);
    QCOMPARE(all.salesTotal, qint64(300000));
    QCOMPARE(all.salesDiscount, qint64(10000));
    // Indexed by kind of payment, with place 0 unused: cash, card, transfer, cheque. Payments
    // count on the day they are made, so yesterday's sale adds its 30,000 here but nothing to the
    // sales.
    QCOMPARE(all.received, (std::array<qint64, 5>{0, 100000, 50000, 30000, 20000}));
    // Comes to 125,000. Tomorrow's 5,000 is taken off too: this is what the day's sales still owe
    // now, not what they owed that evening.
    QCOMPARE(all.onCredit, qint64(300000 - 100000 - 50000 - 20000 - 5000));
    QCOMPARE(all.purchasesCount, 1);
    QCOMPARE(all.paidOut, (std::array<qint64, 5>{0, 80000, 0, 0, 0}));
    // Cash received less cash paid out, 100,000 - 80,000; card, transfer and cheque stay out of
    // it.
    QCOMPARE(all.cashInTill(), qint64(20000));

    const DayReport cashier = ReadDayReport(day, 2);
    QCOMPARE(cashier.salesCount, 1);
    QCOMPARE(cashier.salesTotal, qint64(200000));
    QCOMPARE(cashier.received, (std::array<qint64, 5>{0, 0, 50000, 0, 20000}));
    QCOMPARE(cashier.purchasesCount, 0);
    // User 2 took cash only on the next day, so the till is empty.
    QCOMPARE(cashier.cashInTill(), qint64(0));

    // Printed: one A4 page, and one 80 mm wide roll page.
    QTemporaryDir dir;
    const Report::TableReport table = DayReportTable(all, QString());
    QCOMPARE(table.footer, (QStringList{QStringLiteral("نقد صندوق"), QStringLiteral("20,000")}));
    // Widths are in points: 210 mm is 595 and 80 mm is 227, rounded.
    for (auto [paper, name, width] : {std::tuple{Report::Paper::A4, "a4.pdf", "595"},
                                      std::tuple{Report::Paper::Roll80, "roll.pdf", "227"}}) {
      const QString path = dir.filePath(QString::fromLatin1(name));
      QString why;
      QVERIFY2(Report::WriteReportPdf(table, paper, path, &why), qPrintable(why));
      const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
      // Without the pdfinfo tool the test still shows that the file gets written, and skips the
      // page checks.
      if (pdfinfo.isEmpty())
        continue;
      QProcess info;
      info.start(pdfinfo, {path});
      QVERIFY(info.waitForFinished(10000));
      const QString out = QString::fromUtf8(info.readAllStandardOutput());
      QVERIFY2(out.contains(QStringLiteral("Pages:           1")), qPrintable(out));
      // Compares the width only; the height that follows in the output is left open.
      QVERIFY2(out.contains(QStringLiteral("Page size:       %1").arg(QLatin1String(width))), qPrintable(out));
    }
    // Both helpers change this global, so it is put back at the end.
    CurrentUserId = 0;
  }
};

// Qt needs a GUI application to draw text with fonts, so the core one is not enough for the PDF.
QTEST_MAIN(TestDayReport)
#include "tst_dayreport.moc"
