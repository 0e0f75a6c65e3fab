// Cheques: which state changes are allowed, each kept with its date; a bounce
// takes the cheque's payment off its invoice; the filters and the due list.
#include "common/appvalues.h"
#include "common/records.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"
#include "money/core/cheques.h"

#include <QtTest>

using namespace Invoices;
using namespace InvoiceFixture;
using namespace Money;

namespace {

// Stores an invoice with one line of 8 at 12500, a total of 100000, and returns its id. A failure
// ends the program through qFatal, because QVERIFY returns without a value and so cannot stand in
// a function that has to return one.
qint64 invoiceOf(int kind, qint64 person) {
  Invoice inv = NewInvoice(kind, person);
  LineEntry e;
  e.kalaOptionId = Cable;
  e.kalaOptionName = QStringLiteral("كابل");
  e.quantity = QStringLiteral("8");
  e.price = QStringLiteral("12500");
  if (!EnterLine(inv, e).ok || !SaveInvoice(inv).saved)
    qFatal("invoice not saved");
  return inv.header.FactorId;
}

// Records a cheque payment and returns the new cheque's id, read as MAX(ChequeId) straight after
// the payment, before anything else can add a cheque. The cheque number is 55 followed by the
// amount, 100000 giving 55100000, so two cheques of one amount share a number.
qint64 payByCheque(qint64 factorId, qint64 amount, const QString &due) {
  PaymentEntry e;
  e.FactorId = factorId;
  e.Amount = amount;
  e.PayKind = ByCheque;
  e.cheque = ChequeEntry{QStringLiteral("55%1").arg(amount), QStringLiteral("ملی"), QString(), due, QString()};
  if (!RecordPayment(e).ok)
    qFatal("cheque refused");
  return TLib::ScalarQuery("SELECT MAX(ChequeId) FROM Cheque").toLongLong();
}

} // namespace

// The table test asks StateChangeAllowed directly and needs no database. The other two each open a
// TestDb, fill it, and follow cheques from RecordPayment through ChangeChequeState to what the
// lists and tables then say.
class TestCheques : public QObject {
  Q_OBJECT

private slots:
  // QTest runs this before each test. The date fixes what today means: it is the one expected on a
  // new cheque's first history entry.
  void init() { TodayDate = QStringLiteral("1404/05/10"); }

  void allowedChanges_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("received deposited") << int(Received) << int(InHand) << int(Deposited) << true;
    QTest::newRow("received endorsed") << int(Received) << int(InHand) << int(Endorsed) << true;
    // The same two steps as above with only the direction changed, so the refusal can come from
    // nothing else.
    QTest::newRow("issued deposited") << int(Issued) << int(InHand) << int(Deposited) << false;
    QTest::newRow("issued endorsed") << int(Issued) << int(InHand) << int(Endorsed) << false;
    QTest::newRow("issued cleared") << int(Issued) << int(InHand) << int(Cleared) << true;
    QTest::newRow("deposited bounced") << int(Received) << int(Deposited) << int(Bounced) << true;
    QTest::newRow("deposited back in hand") << int(Received) << int(Deposited) << int(InHand) << false;
    QTest::newRow("bounced returned") << int(Received) << int(Bounced) << int(ReturnedToDrawer) << true;
    QTest::newRow("cleared is final") << int(Received) << int(Cleared) << int(Bounced) << false;
    QTest::newRow("endorsed is final") << int(Received) << int(Endorsed) << int(ReturnedToDrawer) << false;
  }
  void allowedChanges() {
    QFETCH(int, direction);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, allowed);
    QCOMPARE(StateChangeAllowed(direction, from, to), allowed);
  }

  // Deposit, then bounce: the invoice owes the amount again, the cheque keeps
  // its history with every date; a refused change writes nothing.
  void bounceTakesThePayment() {
    TestDb db;
    fillShop();
    const qint64 sale = invoiceOf(Sale, UnofficialPerson);
    const qint64 cheque = payByCheque(sale, 100000, QStringLiteral("1404/05/20"));
    QCOMPARE(TLib::ScalarQuery("SELECT Pay FROM Factor WHERE FactorId = ?", {sale}).toInt(), 1);
    QCOMPARE(ListCheques({}).value(0).FactorId, sale);

    QVERIFY(ChangeChequeState(cheque, Deposited, QStringLiteral("1404/05/20")).ok);
    // The person is given on purpose: the refusal must come from the step Deposited to Endorsed,
    // not from a missing name.
    const ChangeResult refused = ChangeChequeState(cheque, Endorsed, QStringLiteral("1404/05/21"), CompanyWithId);
    QVERIFY(!refused.ok && !refused.message.isEmpty());
    // Month 13 does not exist. Neither this attempt nor the refused one before it may leave an
    // entry in the history compared below.
    QVERIFY(!ChangeChequeState(cheque, Cleared, QStringLiteral("1404/13/01")).ok);
    const ChangeResult bounced = ChangeChequeState(cheque, Bounced, QStringLiteral("1404/05/22"));
    QVERIFY(bounced.ok && bounced.paymentRemoved);
    QCOMPARE(TLib::ScalarQuery("SELECT Pay FROM Factor WHERE FactorId = ?", {sale}).toInt(), 0);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM FactorPayment").toInt(), 0);
    QVERIFY(ChangeChequeState(cheque, ReturnedToDrawer, QStringLiteral("1404/05/25")).ok);

    QStringList history;
    for (const StateChange &c : ChequeHistory(cheque))
      history << QStringLiteral("%1 %2").arg(c.ChequeState).arg(c.ChangeDate);
    // Each entry is the state's number and its date. The first was written with the payment; the
    // two refused attempts, dated 1404/05/21 and 1404/13/01, are absent.
    QCOMPARE(history, (QStringList{"1 1404/05/10", "2 1404/05/20", "4 1404/05/22", "5 1404/05/25"}));
    QCOMPARE(ListCheques({}).value(0).StateDate, QStringLiteral("1404/05/25"));

    // Endorsing names the person it goes to.
    const qint64 other = payByCheque(invoiceOf(Sale, UnofficialPerson), 40000, QStringLiteral("1404/06/01"));
    QVERIFY(!ChangeChequeState(other, Endorsed, QStringLiteral("1404/05/26")).ok);
    QVERIFY(ChangeChequeState(other, Endorsed, QStringLiteral("1404/05/26"), CompanyWithId).ok);
    QCOMPARE(ChequeHistory(other).last().ToPersonId, qint64(CompanyWithId));
    // Unlike a bounce, an endorsement leaves the payment on the invoice.
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM FactorPayment WHERE ChequeId = ?", {other}).toInt(), 1);
    QVERIFY(consistencyProblems(stockSnapshot()).filter("cheque").isEmpty());
  }

  // Filters and the due list: open cheques up to today + days, overdue ones included.
  void filtersAndDueList() {
    TestDb db;
    fillShop();
    const qint64 sale = invoiceOf(Sale, UnofficialPerson);
    const qint64 purchase = invoiceOf(Purchase, CompanyWithId);
    // The sale's due dates lie around the seven-day window from 1404/05/10: nine days before it,
    // its first day, its last day, and one day past it.
    const qint64 overdue = payByCheque(sale, 10000, QStringLiteral("1404/05/01"));
    const qint64 today = payByCheque(sale, 20000, QStringLiteral("1404/05/10"));
    const qint64 week = payByCheque(sale, 30000, QStringLiteral("1404/05/17"));
    const qint64 later = payByCheque(sale, 40000, QStringLiteral("1404/05/18"));
    const qint64 issued = payByCheque(purchase, 50000, QStringLiteral("1404/05/12"));
    const qint64 cleared = payByCheque(purchase, 50000, QStringLiteral("1404/05/11"));
    // Due on 1404/05/11, inside the window, so only its state can keep it off the due list.
    QVERIFY(ChangeChequeState(cleared, Cleared, QStringLiteral("1404/05/10")).ok);

    auto ids = [](const QVector<ChequeRow> &rows) {
      QList<qint64> out;
      for (const ChequeRow &r : rows)
        out << r.ChequeId;
      return out;
    };
    // Sorted by due date, not by id: the issued cheque, due 1404/05/12, was recorded after the one
    // due 1404/05/17 but comes before it.
    QCOMPARE(ids(DueCheques(QStringLiteral("1404/05/10"), 7)), (QList<qint64>{overdue, today, issued, week}));
    ChequeFilter f;
    f.Direction = Issued;
    QCOMPARE(ids(ListCheques(f)), (QList<qint64>{cleared, issued}));
    f = {};
    f.DueFrom = QStringLiteral("1404/05/10");
    f.DueTo = QStringLiteral("1404/05/17");
    f.PersonId = UnofficialPerson;
    // Both ends of the range count. The two issued cheques are due within it too, but belong to
    // CompanyWithId.
    QCOMPARE(ids(ListCheques(f)), (QList<qint64>{today, week}));
    f = {};
    f.ChequeState = Cleared;
    QCOMPARE(ids(ListCheques(f)), QList<qint64>{cleared});
    Q_UNUSED(later);
  }
};

QTEST_GUILESS_MAIN(TestCheques)
#include "tst_cheques.moc"
