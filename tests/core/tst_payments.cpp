// Payments of invoices: parts of every kind, refusals, Pay and PayDate kept in
// step by payments and saves, cash invoices paid by their save, and what
// deleting does to payments and their cheques.
#include "common/appvalues.h"
#include "common/records.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"
#include "money/core/payments.h"

#include <QtTest>

using namespace Invoices;
using namespace InvoiceFixture;
using namespace Money;

namespace {

Invoice saleOf(qint64 option, const QString &quantity, const QString &price, bool cash = false, int kind = Sale) {
  Invoice inv = NewInvoice(kind, UnofficialPerson);
  LineEntry e;
  e.kalaOptionId = option;
  e.kalaOptionName = QStringLiteral("كالا");
  e.quantity = quantity;
  e.price = price;
  if (!EnterLine(inv, e).ok)
    qFatal("line refused");
  inv.header.NaghdPay = cash;
  const SaveResult r = SaveInvoice(inv);
  if (!r.saved)
    qFatal("save refused: %s", qPrintable(r.message));
  return inv;
}

PaymentEntry part(qint64 factorId, qint64 amount, int kind, const QString &date = QString()) {
  PaymentEntry e;
  e.FactorId = factorId;
  e.Amount = amount;
  e.PayKind = kind;
  e.PayDate = date;
  if (kind == ByCheque)
    e.cheque = ChequeEntry{QStringLiteral("123456"), QStringLiteral("ملت"), QStringLiteral("مرکزی"),
                           QStringLiteral("1404/06/15"), QString()};
  return e;
}

struct Mark {
  bool pay;
  QString payDate;
  bool operator==(const Mark &o) const { return pay == o.pay && payDate == o.payDate; }
};
Mark mark(qint64 factorId) {
  auto q = TLib::RunQuery("SELECT IFNULL(Pay, 0), IFNULL(PayDate, '') FROM Factor WHERE FactorId = ?", {factorId});
  return {q->value(0).toInt() != 0, q->value(1).toString()};
}

int count(const char *sql, const QVariantList &params = {}) { return TLib::ScalarQuery(sql, params).toInt(); }


} // namespace

class TestPayments : public QObject {
  Q_OBJECT

private slots:
  void init() { TodayDate = QStringLiteral("1404/05/10"); }

  // Parts of every kind until the total is reached; Pay only then, PayDate the last one's date.
  void partsOfEveryKind() {
    TestDb db;
    fillShop();
    const auto start = stockSnapshot();
    const Invoice inv = saleOf(Cable, "8", "12500"); // 100,000
    const qint64 id = inv.header.FactorId;
    QCOMPARE(mark(id).pay, false);

    QVERIFY(RecordPayment(part(id, 30000, Cash, "1404/05/02")).ok);
    QVERIFY(RecordPayment(part(id, 20000, Card, "1404/05/04")).ok);
    QVERIFY(RecordPayment(part(id, 10000, Transfer, "1404/05/03")).ok);
    QCOMPARE(mark(id).pay, false);
    QCOMPARE(ReadPaidState(id).remaining(), qint64(40000));

    // Refusals change nothing: above what remains, zero, a cheque without number, a bad date.
    const struct {
      PaymentEntry entry;
      const char *why;
    } refused[] = {
        {part(id, 40001, Cash), "above remaining"},
        {part(id, 0, Cash), "zero"},
        {[&] { auto e = part(id, 100, ByCheque); e.cheque->ChequeNo.clear(); return e; }(), "cheque number"},
        {[&] { auto e = part(id, 100, ByCheque); e.cheque->DueDate = "1404/13/01"; return e; }(), "due date"},
        {part(id, 100, Cash, "1404/02/32"), "pay date"},
        {part(id, 100, 9), "kind"},
    };
    for (const auto &r : refused) {
      const PayResult result = RecordPayment(r.entry);
      QVERIFY2(!result.ok && !result.message.isEmpty(), r.why);
    }
    QCOMPARE(count("SELECT COUNT(*) FROM FactorPayment"), 3);

    // Settled as of a day: by the payments made up to it.
    const struct {
      const char *day;
      int setm;
      qint64 cap;
    } settled[] = {{"1404/05/01", 2, 0}, {"1404/05/03", 3, 40000}, {"1404/05/10", 3, 60000}};
    for (const auto &c : settled) {
      const Settlement st = SettlementOf(id, QString::fromLatin1(c.day));
      QCOMPARE(st.setm, c.setm);
      QCOMPARE(st.cap, c.cap);
      QCOMPARE(st.insp, 100000 - c.cap);
    }

    const PayResult cheque = RecordPayment(part(id, 40000, ByCheque, "1404/05/06"));
    QVERIFY(cheque.ok);
    QCOMPARE(mark(id).pay, true);
    QCOMPARE(mark(id).payDate, QStringLiteral("1404/05/06"));
    // Paid in full, yet the cheque is credit to the tax system: mixed.
    QCOMPARE(SettlementOf(id, "1404/05/06").setm, 3);
    QCOMPARE(SettlementOf(id, "1404/05/06").insp, qint64(40000));
    // A received cheque of the customer, in hand, with its first state dated.
    QCOMPARE(count("SELECT COUNT(*) FROM Cheque WHERE Direction = 1 AND ChequeState = 1 AND Amount = 40000 "
                   "AND PersonId = ?",
                   {UnofficialPerson}),
             1);
    QCOMPARE(count("SELECT COUNT(*) FROM ChequeStateChange WHERE ChequeState = 1 AND ChangeDate = '1404/05/06'"), 1);
    QVERIFY(!RecordPayment(part(id, 1, Cash)).ok); // nothing remains
    CONSISTENT(start);

    // One part goes: unpaid again, the mark follows.
    const QVector<Payment> list = Payments(id);
    QCOMPARE(list.size(), 4);
    QVERIFY(DeletePayment(list.at(0).FactorPaymentId, ChequeFate::Delete));
    QCOMPARE(mark(id).pay, false);
    QCOMPARE(mark(id).payDate, QString());
    QVERIFY(PayRemainder(id).ok); // the old "pay the invoice": cash, today
    QCOMPARE(mark(id), (Mark{true, QStringLiteral("1404/05/10")}));
    CONSISTENT(start);
  }

  // Saves keep payments: a total below the paid amount and a pro-forma with
  // payments are refused; a raised total leaves the invoice part-paid.
  void saveKeepsPayments() {
    TestDb db;
    fillShop();
    const auto start = stockSnapshot();
    Invoice inv = saleOf(Cable, "8", "12500");
    const qint64 id = inv.header.FactorId;
    QVERIFY(PayRemainder(id).ok);

    inv = *LoadInvoice(id);
    inv.lines[0].Number = 4;
    inv.lines[0].SumPrice = inv.lines[0].TotalPrice = 50000;
    SaveResult r = SaveInvoice(inv);
    QVERIFY(!r.saved);
    QVERIFY(r.message.contains(QStringLiteral("100,000")));
    QCOMPARE(count("SELECT TotalPrice FROM Factor WHERE FactorId = ?", {id}), 100000);

    inv = *LoadInvoice(id);
    QVERIFY(SetKind(inv, ProForma));
    QVERIFY(!SaveInvoice(inv).saved);

    inv = *LoadInvoice(id);
    inv.lines[0].Number = 10;
    inv.lines[0].SumPrice = inv.lines[0].TotalPrice = 125000;
    QVERIFY(SaveInvoice(inv).saved);
    QCOMPARE(mark(id).pay, false);
    QCOMPARE(inv.header.Pay, false);
    QCOMPARE(ReadPaidState(id).remaining(), qint64(25000));

    // Ticked cash now: the save pays what remains, on the invoice's date.
    inv.header.NaghdPay = true;
    QVERIFY(SaveInvoice(inv).saved);
    QCOMPARE(inv.header.Pay, true);
    QCOMPARE(count("SELECT COUNT(*) FROM FactorPayment WHERE FactorId = ? AND PayKind = 1 AND Amount = 25000 "
                   "AND PayDate = ?",
                   {id, inv.header.FactorDate}),
             1);
    CONSISTENT(start);
  }

  // A cash sale or purchase is paid by its first save; credit stays unpaid; a pro-forma never.
  void cashInvoicesArePaidOnSave() {
    TestDb db;
    fillShop();
    const auto start = stockSnapshot();
    TodayDate = QStringLiteral("1404/05/12");
    const struct {
      int kind;
      bool cash;
      bool paid;
    } cases[] = {{Sale, true, true}, {Purchase, true, true}, {Sale, false, false}, {ProForma, true, false}};
    for (const auto &c : cases) {
      const Invoice inv = saleOf(Cable, "2", "12500", c.cash, c.kind);
      QCOMPARE(mark(inv.header.FactorId).pay, c.paid);
      QCOMPARE(mark(inv.header.FactorId).payDate, c.paid ? QStringLiteral("1404/05/12") : QString());
      QCOMPARE(count("SELECT COUNT(*) FROM FactorPayment WHERE FactorId = ?", {inv.header.FactorId}), c.paid ? 1 : 0);
    }
    CONSISTENT(start);
  }

  // Unpaid switch and delete: every payment goes, a cheque deleted or kept returned to its drawer.
  void unpaidAndDeleteTakeThePayments() {
    TestDb db;
    fillShop();
    const auto start = stockSnapshot();
    const qint64 a = saleOf(Cable, "8", "12500").header.FactorId;
    const qint64 b = saleOf(Cable, "8", "12500").header.FactorId;
    for (qint64 id : {a, b}) {
      QVERIFY(RecordPayment(part(id, 60000, ByCheque)).ok);
      QVERIFY(RecordPayment(part(id, 40000, Cash)).ok);
      QVERIFY(HasChequePayments(id));
    }
    QVERIFY(SetPaid(a, false, ChequeFate::Return));
    QCOMPARE(count("SELECT COUNT(*) FROM FactorPayment WHERE FactorId = ?", {a}), 0);
    QCOMPARE(mark(a).pay, false);
    QCOMPARE(count("SELECT COUNT(*) FROM Cheque WHERE ChequeState = 5"), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM ChequeStateChange WHERE ChequeState = 5"), 1);

    QVERIFY(DeleteInvoice(b, ChequeFate::Delete));
    QCOMPARE(count("SELECT COUNT(*) FROM FactorPayment"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM Cheque"), 1); // only the returned one is kept
    QVERIFY(!SetPaid(b, true));
    CONSISTENT(start);

    // A pro-forma takes no payment.
    const qint64 p = saleOf(Cable, "1", "12500", false, ProForma).header.FactorId;
    QVERIFY(!RecordPayment(part(p, 100, Cash)).ok);
    QVERIFY(!SetPaid(p, true));
  }
};

QTEST_GUILESS_MAIN(TestPayments)
#include "tst_payments.moc"
