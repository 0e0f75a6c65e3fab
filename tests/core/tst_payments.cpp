// Payments of invoices: parts of every kind, refusals, Pay and PayDate kept in
// step by payments and saves, cash invoices paid by their save, and what
// deleting does to payments and their cheques.
#include "common/appvalues.h"
#include "common/records.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "customers/core/customer_store.h"
#include "invoices/core/invoice_store.h"
#include "money/core/balances.h"
#include "money/core/dayreport.h"
#include "money/core/homefigures.h"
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

// Returns `quantity` of the sale's only line, today.
ReturnResult giveBack(qint64 saleId, qint64 quantity) {
  return MakeReturn(saleId, {{LoadInvoice(saleId)->lines.at(0).FactorDetailsId, quantity}});
}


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

  // A return lowers what its sale asks; what was paid beyond that is owed to
  // the customer until it is paid back on the return, and every sum follows.
  void returnsAndRefunds() {
    TestDb db;
    fillShop();
    const auto start = stockSnapshot();
    TodayDate = QStringLiteral("1404/05/02");
    const qint64 paidUp = saleOf(Cable, "8", "12500").header.FactorId; // 100,000
    QVERIFY(RecordPayment(part(paidUp, 100000, Cash)).ok);
    const qint64 part20 = saleOf(Cable, "4", "12500").header.FactorId; // 50,000
    QVERIFY(RecordPayment(part(part20, 20000, Cash)).ok);
    const qint64 mixed = saleOf(Cable, "8", "12500").header.FactorId; // 100,000
    QVERIFY(RecordPayment(part(mixed, 60000, Cash)).ok);
    QVERIFY(RecordPayment(part(mixed, 40000, ByCheque)).ok);
    const qint64 owedBefore = PersonBalance(UnofficialPerson).salesOwed();
    QCOMPARE(owedBefore, qint64(30000));

    TodayDate = QStringLiteral("1404/05/10");
    // Fully paid, 25,000 comes back: still paid, 25,000 owed to him.
    const ReturnResult back = giveBack(paidUp, 2);
    QCOMPARE(back.outcome, ReturnResult::Returned);
    QCOMPARE(back.refundable, qint64(25000));
    QCOMPARE(mark(paidUp), (Mark{true, QStringLiteral("1404/05/10")}));
    QCOMPARE(mark(back.FactorId).pay, false); // owed back
    QCOMPARE(ReadPaidState(paidUp).remaining(), qint64(-25000));
    QCOMPARE(PersonBalance(UnofficialPerson).salesOwed(), owedBefore - 25000);
    QVERIFY(!RecordPayment(part(paidUp, 1, Cash)).ok);           // nothing left to pay
    QVERIFY(!RecordRefund(back.FactorId, ByCheque).ok);          // not by cheque
    QVERIFY(!RecordPayment(part(back.FactorId, 25001, Cash)).ok); // not above what is owed back
    const PayResult refund = RecordRefund(back.FactorId, Card);
    QVERIFY2(refund.ok, qPrintable(refund.message));
    QCOMPARE(Payments(back.FactorId).at(0).Amount, qint64(25000));
    QCOMPARE(Refundable(back.FactorId), qint64(0));
    QVERIFY(!RecordRefund(back.FactorId, Cash).ok);
    QCOMPARE(mark(back.FactorId), (Mark{true, QStringLiteral("1404/05/10")}));
    QCOMPARE(PersonBalance(UnofficialPerson).salesOwed(), owedBefore);

    // Partly paid: the first return only lowers the debt, the second goes past
    // what was paid and leaves 7,500 owed to him.
    const ReturnResult lower = giveBack(part20, 1); // 12,500
    QCOMPARE(lower.refundable, qint64(0));
    QCOMPARE(ReadPaidState(part20).remaining(), qint64(17500));
    QCOMPARE(mark(part20).pay, false);
    QCOMPARE(mark(lower.FactorId).pay, true);
    QCOMPARE(Customers::UnpaidTotal(UnofficialPerson), qint64(17500));
    QCOMPARE(Debtors({}, TodayDate).value(0).owed, qint64(30000 - 25000 + 25000 - 12500)); // 17,500
    const ReturnResult past = giveBack(part20, 2); // 25,000
    QCOMPARE(past.refundable, qint64(7500));
    QCOMPARE(mark(part20), (Mark{true, QStringLiteral("1404/05/10")}));
    QCOMPARE(Customers::UnpaidTotal(UnofficialPerson), qint64(0));
    QCOMPARE(PersonBalance(UnofficialPerson).salesOwed(), qint64(-7500));
    QVERIFY(Debtors({}, TodayDate).isEmpty());

    // The statement shows each return and refund as its own line.
    QStringList shown;
    for (const StatementRow &r : PersonStatement(UnofficialPerson))
      if (r.date == TodayDate)
        shown << QStringLiteral("%1|%2|%3|%4").arg(r.text).arg(r.debit).arg(r.credit).arg(r.balance);
    const auto no = [](qint64 id) { return QString::number(LoadInvoice(id)->header.FactorNo); };
    QCOMPARE(shown, (QStringList{
                        "برگشت از فروش ش " + no(back.FactorId) + "|0|25000|5000",
                        "برگشت از فروش ش " + no(lower.FactorId) + "|0|12500|-7500",
                        "برگشت از فروش ش " + no(past.FactorId) + "|0|25000|-32500",
                        "پس دادن کارت بابت برگشت از فروش ش " + no(back.FactorId) + "|25000|0|-7500",
                    }));

    // The day: returns counted, the refund off the card takings.
    const DayReport day = ReadDayReport(TodayDate);
    QCOMPARE(day.returnsCount, 3);
    QCOMPARE(day.returnsTotal, qint64(62500));
    QCOMPARE(day.refunded, (std::array<qint64, 5>{0, 0, 25000, 0, 0}));
    QCOMPARE(ReadDayReport(QStringLiteral("1404/05/02")).onCredit, qint64(0)); // what those sales still ask
    // The home page: the day's sales less its returns, takings less refunds.
    const HomeFigures home = ReadHomeFigures(TodayDate);
    QCOMPARE(std::tuple(home.salesCount, home.salesTotal, home.received[Card]),
             std::tuple(0, qint64(-62500), qint64(-25000)));
    QCOMPARE(home.sales.at(home.days.indexOf(QStringLiteral("1404/05/02"))), qint64(250000));

    // Deleting a return puts what it took off back on the sale.
    QCOMPARE(RemoveInvoice(past.FactorId).outcome, RemoveResult::Deleted);
    QCOMPARE(ReadPaidState(part20).remaining(), qint64(17500));
    QCOMPARE(mark(part20).pay, false);

    // Settled net of the returns counted: 60,000 cash and 40,000 by cheque,
    // 25,000 back and paid back in cash leaves 35,000 cash of 75,000.
    const ReturnResult mixedBack = giveBack(mixed, 2);
    QVERIFY(RecordRefund(mixedBack.FactorId, Cash).ok);
    const Settlement whole = SettlementOf(mixed, TodayDate);
    QCOMPARE(std::tuple(whole.setm, whole.cap, whole.insp), std::tuple(3, qint64(60000), qint64(40000)));
    const Settlement net = SettlementOf(mixed, TodayDate, {mixedBack.FactorId});
    QCOMPARE(std::tuple(net.setm, net.cap, net.insp), std::tuple(3, qint64(35000), qint64(40000)));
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
