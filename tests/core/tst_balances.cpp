// Balances, the statement with its running balance and the debtors, against
// tables worked out by hand.
#include "common/appvalues.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"
#include "money/core/balances.h"
#include "money/core/payments.h"

#include <QtTest>

using namespace Invoices;
using namespace InvoiceFixture;
using namespace Money;

namespace {

// Saves a one-line invoice of quantity 1, so its total equals the price, and returns the stored
// FactorId for payments to point at. A failure ends the run through qFatal, because QVERIFY
// returns without a value and cannot be used in a function that returns one.
qint64 invoice(int kind, qint64 person, const QString &date, qint64 price, bool cash) {
  Invoice inv = NewInvoice(kind, person);
  SetOfficial(inv, false, nullptr); // no tax: the figures stay round
  inv.header.FactorDate = date;
  inv.header.NaghdPay = cash;
  LineEntry e;
  e.kalaOptionId = Repair;
  e.kalaOptionName = QStringLiteral("تعمير");
  e.quantity = QStringLiteral("1");
  e.price = QString::number(price);
  if (!EnterLine(inv, e).ok || !SaveInvoice(inv).saved)
    qFatal("invoice not saved");
  return inv.header.FactorId;
}

} // namespace

class TestBalances : public QObject {
  Q_OBJECT

private slots:
  void statementAndDebtors() {
    TestDb db;
    // Fixes the day the debts are aged against: 1404/05/01 is 9 days before it.
    TodayDate = QStringLiteral("1404/05/10");
    fillShop();
    const qint64 first = invoice(Sale, UnofficialPerson, "1404/05/01", 100000, false);
    PaymentEntry p;
    p.FactorId = first;
    p.Amount = 30000;
    p.PayDate = QStringLiteral("1404/05/02");
    QVERIFY(RecordPayment(p).ok);
    // A cash invoice gives two statement rows, the invoice and its payment, which cancel out:
    // 70,000 goes to 20,000 and back.
    invoice(Purchase, UnofficialPerson, "1404/05/03", 50000, true);
    invoice(Sale, UnofficialPerson, "1404/05/04", 20000, true);
    // The pro forma must leave no trace: 777,000 shows up in neither the statement nor the debts.
    invoice(ProForma, UnofficialPerson, "1404/05/04", 777000, false);
    invoice(Sale, OfficialPerson, "1404/05/05", 10000, false);
    invoice(Sale, CompanyWithId, "1404/05/06", 40000, false);

    QStringList shown;
    // Each balance is the one before plus debit minus credit, so both the order of rows and the
    // amounts are checked.
    for (const StatementRow &r : PersonStatement(UnofficialPerson))
      shown << QStringLiteral("%1|%2|%3|%4|%5").arg(r.date, r.text).arg(r.debit).arg(r.credit).arg(r.balance);
    QCOMPARE(shown, (QStringList{
                        "1404/05/01|فاکتور فروش ش 1|100000|0|100000",
                        "1404/05/02|دریافت نقد بابت فاکتور ش 1|0|30000|70000",
                        "1404/05/03|فاکتور خرید ش 1|0|50000|20000",
                        "1404/05/03|پرداخت نقد بابت فاکتور ش 1|50000|0|70000",
                        "1404/05/04|فاکتور فروش ش 2|20000|0|90000",
                        "1404/05/04|دریافت نقد بابت فاکتور ش 2|0|20000|70000",
                    }));
    const Balance b = PersonBalance(UnofficialPerson);
    QCOMPARE(b.salesOwed(), qint64(70000));
    QCOMPARE(b.purchasesOwed(), qint64(0));
    QCOMPARE(b.net(), PersonStatement(UnofficialPerson).last().balance);
    const Report::TableReport table = StatementTable(QStringLiteral("مریم"), PersonStatement(UnofficialPerson));
    // Debits are 100,000 + 50,000 + 20,000, credits 30,000 + 50,000 + 20,000, and the last cell is
    // their difference.
    QCOMPARE(table.footer.mid(2), (QStringList{"170,000", "100,000", "70,000"}));

    auto names = [](const QVector<Debtor> &list) {
      QStringList out;
      for (const Debtor &d : list)
        out << QStringLiteral("%1:%2:%3:%4").arg(d.PersonId).arg(d.owed).arg(d.oldestUnpaid).arg(d.days);
      return out;
    };
    // The list runs by the oldest unpaid date, not by amount: 10,000 stands before 40,000.
    QCOMPARE(names(Debtors({}, TodayDate)), (QStringList{QStringLiteral("%1:70000:1404/05/01:9").arg(UnofficialPerson),
                                                         QStringLiteral("%1:10000:1404/05/05:5").arg(OfficialPerson),
                                                         QStringLiteral("%1:40000:1404/05/06:4").arg(CompanyWithId)}));
    DebtorFilter atLeast;
    // The minimum is inclusive: the debt of exactly 40,000 stays and only the 10,000 one drops
    // out.
    atLeast.minimum = 40000;
    QCOMPARE(Debtors(atLeast, TodayDate).size(), 2);
    DebtorFilter companies;
    companies.PersonGroupId = 2;
    QCOMPARE(names(Debtors(companies, TodayDate)), (QStringList{QStringLiteral("%1:40000:1404/05/06:4").arg(CompanyWithId)}));
  }
};

QTEST_GUILESS_MAIN(TestBalances)
#include "tst_balances.moc"
