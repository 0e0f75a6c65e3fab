// The invoice list's statement (tabs, print types, dates, customer, fiscal
// year as a date range, unpaid only, values bound, newest first) and the
// preview's actions on invoices that are short of stock or gone.
#include "common/appvalues.h"
#include "common/bidi.h"
#include "common/records.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_list.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/taxstatus.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Invoices;
using namespace InvoiceFixture;

namespace {

// FactorId, kind, print type, date, customer (0 = none), paid.
struct Row {
  // The id also serves as the invoice number when the row is inserted. The kind and print type are
  // stored as the plain numbers of the Invoices constants.
  int id, kind, print;
  const char *date;
  int person;
  bool paid;
};
// Dates rise with the ids, and invoices 4 and 5 sit on either side of a year's end (1403/12/29 and
// 1404/01/01), so a year filter that is off by a day shows up. Invoice 4 is unpaid and a
// pro-forma, which the unpaid filter must leave out.
const Row kRows[] = {
    {1, Sale, Official, "1402/03/14", 1, false},     {2, Sale, Unofficial, "1403/01/05", 2, true},
    {3, Purchase, Official, "1403/06/30", 1, false}, {4, ProForma, Unofficial, "1403/12/29", 0, false},
    {5, Sale, Official, "1404/01/01", 2, false},     {6, Purchase, Unofficial, "1404/05/02", 0, true},
};

// Writes the headers straight into the table, past SaveInvoice: no lines, zero sums and no stock
// moved. Call it after fillShop, as the tests here do. Customer 0 goes in as NULL, not as an id of
// 0.
void insertRows() {
  for (const Row &r : kRows)
    TLib::ExecSql("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, "
                  "PersonFullName, FactorNo, Pay, SumPrice, TotalPrice) VALUES (?, ?, ?, ?, ?, 'x', ?, ?, 0, 0)",
                  {r.id, r.kind, r.print, QString::fromLatin1(r.date), r.person ? QVariant(r.person) : QVariant(),
                   r.id, r.paid ? 1 : 0});
}

// Builds and runs the statement and returns the ids in the order the rows come, so a comparison
// checks the sorting as well as the selection. A refused filter ends the program through qFatal;
// otherwise it could pass for a list that is rightly empty.
QList<int> ids(const ListFilter &filter) {
  const ListStatement s = BuildListStatement(filter);
  if (!s.ok())
    qFatal("refused: %s", qPrintable(s.error));
  QSqlQuery q = TLib::PrepareAndRun(s.sql, s.params);
  QList<int> out;
  while (q.next())
    out << q.value(QStringLiteral("FactorId")).toInt();
  return out;
}

// An invoice saved through the editor's core, so stock moves as it does there.
qint64 saved(int kind, std::initializer_list<std::pair<qint64, const char *>> lines) {
  // The id exists only once SaveInvoice has filled it into the header, hence the return at the
  // end. Lines go through EnterLine, which refuses a sale or pro-forma line beyond the stock, so a
  // test that needs too large a quantity must add it by SQL afterwards.
  Invoice invoice = NewInvoice(kind);
  for (const auto &[option, quantity] : lines) {
    LineEntry e;
    e.kalaOptionId = option;
    e.kalaOptionName = QStringLiteral("كالا");
    e.quantity = QString::fromLatin1(quantity);
    e.price = QStringLiteral("1000");
    const LineResult r = EnterLine(invoice, e);
    if (!r.ok)
      qFatal("line refused: %s", qPrintable(r.message));
  }
  if (!SaveInvoice(invoice).saved)
    qFatal("not saved");
  return invoice.header.FactorId;
}

// Official sales at every stage with the tax system, on top of kRows (1 and 5
// are official sales; 3 an official purchase). 5's first request was rejected,
// its second accepted with a warning; 99 is a registered invoice since deleted.
void insertQueue() {
  // These four share the date 1404/05/01, one day before invoice 6, and still come before it in
  // the expected lists of taxStates. The list's order therefore can't be by date alone.
  for (int id : {7, 8, 9, 10})
    TLib::ExecSql("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonFullName, FactorNo, "
                  "Pay, SumPrice, TotalPrice) VALUES (?, 1, 1, '1404/05/01', 'x', ?, 0, 0, 0)",
                  {id, id});
  // A nullptr text is stored as NULL, while "[]" is stored as an empty list. Both occur in the
  // rows because both have to read as no messages.
  struct Q {
    int queueId, factorId;
    const char *status, *errors, *warnings;
  };
  const Q rows[] = {
      {1, 5, "FAILED", R"([{"code":"1","message":"x"}])", nullptr},
      {2, 5, "SUCCESS", "[]", R"([{"code":"w1","message":"کد اقتصادی خریدار وارد نشده است"}])"},
      {3, 7, "QUEUED", nullptr, nullptr},
      {4, 8, "IN_PROGRESS", nullptr, nullptr},
      {5, 9, "FAILED", R"([{"code":"0100","message":"شماره منحصر به فرد مالیاتی تکراری است"}])", "[]"},
      {6, 10, "SUCCESS", "[]", "[]"},
      {7, 99, "FAILED", "[]", nullptr},
  };
  // The tax and trace ids are made from the queue id, not the invoice id: invoice 9 has queue row
  // 5, hence TAX5 and trace-5 in the checks further down. SentAt stays NULL for a QUEUED row,
  // which has not gone out yet.
  for (const Q &q : rows)
    TLib::ExecSql("INSERT INTO TaxQueue (TaxQueueId, FactorId, TaxId, Ins, RequestTraceId, Status, Errors, Warnings, "
                  "QueuedAt, SentAt, Attempts) VALUES (?, ?, ?, 1, ?, ?, ?, ?, 1000, ?, 1)",
                  {q.queueId, q.factorId, QStringLiteral("TAX%1").arg(q.queueId), QStringLiteral("trace-%1").arg(q.queueId),
                   QString::fromLatin1(q.status), q.errors ? QVariant(QString::fromUtf8(q.errors)) : QVariant(),
                   q.warnings ? QVariant(QString::fromUtf8(q.warnings)) : QVariant(),
                   QString::fromLatin1(q.status) == "QUEUED" ? QVariant() : QVariant(2000)});
}

int kindOf(qint64 id) {
  return TLib::ScalarQuery("SELECT FactorTypeId FROM Factor WHERE FactorId = ?", {id}).toInt();
}

} // namespace

// Each test that reads the database makes its own TestDb and fills it, so the tests can run alone
// or in any order. What they share is the global TodayDate, which init sets again.
class TestInvoiceList : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this before each test function and each data row. The date matters to
  // conversionChecksStockPerOption, which expects a converted pro-forma to carry it.
  void init() { TodayDate = QStringLiteral("1404/05/10"); }

  void filters_data() {
    QTest::addColumn<ListFilter>("filter");
    QTest::addColumn<QList<int>>("expected");
    // Starts from a default filter and applies one change, so a data row names just the fields
    // that differ from "show all".
    auto f = [](auto change) {
      ListFilter filter;
      change(filter);
      return filter;
    };
    QTest::newRow("all, newest first") << ListFilter() << QList<int>{6, 5, 4, 3, 2, 1};
    QTest::newRow("sale tab") << f([](ListFilter &x) { x.factorTypeId = Sale; }) << QList<int>{5, 2, 1};
    QTest::newRow("purchase tab") << f([](ListFilter &x) { x.factorTypeId = Purchase; }) << QList<int>{6, 3};
    QTest::newRow("pro-forma tab") << f([](ListFilter &x) { x.factorTypeId = ProForma; }) << QList<int>{4};
    QTest::newRow("radio official") << f([](ListFilter &x) { x.printTypeChoice = Official; }) << QList<int>{5, 3, 1};
    QTest::newRow("box unofficial") << f([](ListFilter &x) { x.printTypeId = Unofficial; }) << QList<int>{6, 4, 2};
    // The radio and the box are separate fields and both conditions apply. Choosing opposite types
    // leaves nothing; neither one overrides the other.
    QTest::newRow("radio official and box unofficial")
        << f([](ListFilter &x) { x.printTypeChoice = Official, x.printTypeId = Unofficial; }) << QList<int>{};
    QTest::newRow("dates inclusive")
        << f([](ListFilter &x) { x.fromDate = "1403/01/05", x.toDate = "1403/12/29"; }) << QList<int>{4, 3, 2};
    QTest::newRow("customer") << f([](ListFilter &x) { x.personId = 2; }) << QList<int>{5, 2};
    // The year is the date range of that year, never digits found elsewhere in a date.
    QTest::newRow("year 1403") << f([](ListFilter &x) { x.fiscalYear = "1403"; }) << QList<int>{4, 3, 2};
    QTest::newRow("year 1402") << f([](ListFilter &x) { x.fiscalYear = "1402"; }) << QList<int>{1};
    // Four digits, so the filter is accepted, but no invoice falls in such a year. A search for
    // the digits could have hit invoice 1, whose date 1402/03/14 contains 0314 once the slash is
    // dropped.
    QTest::newRow("year 0314") << f([](ListFilter &x) { x.fiscalYear = "0314"; }) << QList<int>{};
    // Invoice 4 is unpaid too, but it is a pro-forma and so is left out.
    QTest::newRow("unpaid only: sales and purchases")
        << f([](ListFilter &x) { x.unpaidOnly = true; }) << QList<int>{5, 3, 1};
    QTest::newRow("unpaid sales of 1404 for customer 2")
        << f([](ListFilter &x) { x.unpaidOnly = true, x.factorTypeId = Sale, x.fiscalYear = "1404", x.personId = 2; })
        << QList<int>{5};
    // Bound as a value, the text is merely an upper limit compared character by character:
    // 1402/03/14 sorts below it, while 1403/01/05 sorts above because the slash comes after the
    // quote. Pasted into the statement, the OR would have let other invoices through.
    QTest::newRow("quote in a date is a value")
        << f([](ListFilter &x) { x.toDate = "1403' OR '1'='1"; }) << QList<int>{1};
  }
  void filters() {
    QFETCH(ListFilter, filter);
    QFETCH(QList<int>, expected);
    TestDb db;
    fillShop();
    insertRows();
    QCOMPARE(ids(filter), expected);
    // Nothing the user typed or chose is part of the statement's text.
    const ListStatement s = BuildListStatement(filter);
    // Empty fields are skipped because contains() is true for an empty string, which would fail
    // the check for a filter that was never set.
    for (const QString &typed : {filter.fromDate, filter.toDate, filter.fiscalYear})
      if (!typed.isEmpty())
        QVERIFY2(!s.sql.contains(typed), qPrintable(s.sql));
  }

  // Each invoice's standing comes from its latest queue row; the filter picks
  // by it, the invoices that never went to the system included.
  void taxStates_data() {
    // Carried as an int because the column mixes TaxState values with TaxFilter::Attention, and 0
    // stands for no filter.
    QTest::addColumn<int>("taxFilter");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("any") << 0 << QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    // Invoices 2, 3, 4 and 6 have no queue row either, but they are not official sales, so they
    // have no standing at all and don't count as unsent.
    QTest::newRow("not sent") << int(TaxState::NotSent) << QList<int>{1};
    QTest::newRow("queued") << int(TaxState::Queued) << QList<int>{7};
    QTest::newRow("in progress") << int(TaxState::InProgress) << QList<int>{8};
    QTest::newRow("accepted") << int(TaxState::Accepted) << QList<int>{10};
    QTest::newRow("rejected, not 5 rejected once") << int(TaxState::Rejected) << QList<int>{9};
    QTest::newRow("with warnings") << int(TaxState::Warnings) << QList<int>{5};
    QTest::newRow("waiting or rejected") << int(TaxFilter::Attention) << QList<int>{9, 8, 7};
  }
  void taxStates() {
    QFETCH(int, taxFilter);
    QFETCH(QList<int>, expected);
    TestDb db;
    fillShop();
    insertRows();
    insertQueue();
    ListFilter filter;
    filter.taxFilter = taxFilter;
    QCOMPARE(ids(filter), expected);
    // The names are checked in the unfiltered data row alone, since the checks below need invoices
    // of several standings in one list.
    if (taxFilter != 0)
      return;
    const ListStatement s = BuildListStatement(filter);
    QSqlQuery q = TLib::PrepareAndRun(s.sql, s.params);
    QHash<int, QString> shown;
    while (q.next()) {
      shown[q.value("FactorId").toInt()] = q.value("TaxStateName").toString();
      // The statement yields both a state number and its name. This holds the name to what
      // TaxStateText gives for the same number, so the two can't drift apart when a state is added
      // or reworded.
      QCOMPARE(TaxStateText(TaxState(q.value("TaxState").toInt())), q.value("TaxStateName").toString());
    }
    QCOMPARE(shown[1], TaxStateText(TaxState::NotSent));
    QCOMPARE(shown[3], QString()); // a purchase
    QCOMPARE(shown[2], QString()); // an unofficial sale
    QCOMPARE(shown[5], TaxStateText(TaxState::Warnings));
  }

  // The main window's counts, what the preview reads, and a rejected invoice sent again.
  void countsStandingAndRequeue() {
    TestDb db;
    fillShop();
    insertRows();
    insertQueue();
    // Waiting is queued plus in progress: invoices 7 and 8. Rejected is invoice 9.
    TaxCounts counts = ReadTaxCounts();
    QCOMPARE(counts.waiting, qint64(2));
    QCOMPARE(counts.rejected, qint64(1)); // not 5's old answer, not the deleted 99
    QCOMPARE(counts.text(), QStringLiteral("سامانه مودیان: 2 در انتظار، 1 رد شده"));

    TaxStanding s = ReadTaxStanding(9);
    QCOMPARE(s.state, TaxState::Rejected);
    QCOMPARE(s.taxId, QStringLiteral("TAX5"));
    // The code is wrapped in direction marks so that it reads correctly inside right-to-left text,
    // and the expected string must contain them. The warning check below strips them instead.
    QCOMPARE(s.errors, QStringList{QStringLiteral("شماره منحصر به فرد مالیاتی تکراری است (کد ") + TLib::IsolateLtr("0100") + ')'});
    QVERIFY(s.warnings.isEmpty());
    QCOMPARE(TLib::WithoutDirectionMarks(ReadTaxStanding(5).warnings.join('|')),
             QStringLiteral("کد اقتصادی خریدار وارد نشده است (کد w1)"));
    QCOMPARE(ReadTaxStanding(1).state, TaxState::NotSent);
    QCOMPARE(ReadTaxStanding(3).state, TaxState::None);
    // Text that can't be read as JSON is still shown, trimmed, as a single message, so an
    // unexpected answer is not lost.
    QCOMPARE(TaxMessageLines(QStringLiteral(" not json ")), QStringList{QStringLiteral("not json")});

    QString why;
    // One queued, one accepted and one never sent: none may be requeued, and each refusal must
    // give a reason.
    for (qint64 notRejected : {7, 10, 1}) {
      QVERIFY(!RequeueRejected(notRejected, &why));
      QVERIFY(!why.isEmpty());
    }
    QCOMPARE(TLib::ScalarQuery("SELECT Status FROM TaxQueue WHERE TaxQueueId = 3").toString(), QStringLiteral("QUEUED"));
    // Requeueing reuses the invoice's existing row: the tax id stays, the trace id is replaced,
    // and the errors and sent time are cleared. The later !q.next() proves that no second row was
    // added.
    QVERIFY(RequeueRejected(9, &why));
    QSqlQuery q = TLib::PrepareAndRun("SELECT Status, RequestTraceId, TaxId, Errors, SentAt FROM TaxQueue WHERE FactorId = 9");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("QUEUED"));
    QVERIFY(q.value(1).toString() != QStringLiteral("trace-5")); // a new request, never the rejected one
    QCOMPARE(q.value(2).toString(), QStringLiteral("TAX5"));
    QVERIFY(q.value(3).isNull());
    QVERIFY(q.value(4).isNull());
    QVERIFY(!q.next());
    counts = ReadTaxCounts();
    QCOMPARE(counts.waiting, qint64(3));
    QCOMPARE(counts.rejected, qint64(0));
    // The row is QUEUED again after the first call, so it no longer counts as rejected and a
    // second call is refused.
    QVERIFY(!RequeueRejected(9, &why)); // twice is once
  }

  // Sales and purchases are kept apart; the net is labelled and may be negative.
  void sumsPerKind() {
    // The amounts pass the 32-bit range on purpose. The net is 4,000,000,500 - 172,000,000 =
    // 3,828,000,500; the pro-forma 90 stays out of it, and the unknown kind 7 shows up in none of
    // the sums.
    KindSums sums;
    for (const auto &[kind, amount] : {std::pair{1, qint64(4000000000)}, std::pair{2, qint64(172000000)},
                                       std::pair{1, qint64(500)}, std::pair{3, qint64(90)}, std::pair{7, qint64(5)}})
      sums.add(kind, amount);
    QCOMPARE(sums.sale, qint64(4000000500));
    QCOMPARE(sums.purchase, qint64(172000000));
    QCOMPARE(sums.proForma, qint64(90));
    QCOMPARE(TLib::WithoutDirectionMarks(sums.text()),
             QStringLiteral("فروش: 4,000,000,500    خرید: 172,000,000    فروش منهای خرید: 3,828,000,500    "
                            "پیش‌فاکتور: 90"));
    KindSums bought;
    bought.add(2, 1500);
    QVERIFY(TLib::WithoutDirectionMarks(bought.text()).contains(QStringLiteral("فروش منهای خرید: -1,500")));
    // The list of every kind names each row's kind.
    TestDb db;
    fillShop();
    insertRows();
    ListFilter every;
    QSqlQuery q = TLib::PrepareAndRun(BuildListStatement(every).sql, BuildListStatement(every).params);
    QVERIFY(q.next());
    QVERIFY(!q.value("FactorTypeName").toString().isEmpty());
  }

  void yearMustBeFourDigits() {
    // Too short, too long, and four Persian digits followed by a letter. Refusal happens while the
    // statement is built, so no database is needed, and the empty SQL leaves nothing to run by
    // mistake.
    for (const char *year : {"140", "14031", "03", "۱۴۰۳x"}) {
      ListFilter filter;
      filter.fiscalYear = QString::fromUtf8(year);
      const ListStatement s = BuildListStatement(filter);
      QVERIFY2(!s.ok(), year);
      QCOMPARE(s.error, kBadFiscalYear);
      QVERIFY(s.sql.isEmpty());
    }
  }

  // Two lines of one option together exceed its stock: refused, nothing moves.
  // An option without a stock figure limits nothing, as in the editor. A
  // conversion that passes moves each option's stock once.
  void conversionChecksStockPerOption() {
    TestDb db;
    fillShop();
    const qint64 pro = saved(ProForma, {{Book, "3"}, {Pen, "2"}});
    // Inserted by SQL because EnterLine would refuse it: 3 + 3 = 6 of Book against a stock of 5.
    // Each line fits by itself, so only a check that adds up the lines of an option catches the
    // shortage.
    TLib::ExecSql("INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId, KalaOptionName, Number, "
                  "Price, SumPrice, Takhfif, Tax, TotalPrice) VALUES (99, ?, 3, ?, 'كالا', 3, 1000, 3000, 0, 0, 3000)",
                  {pro, qint64(Book)}); // a second Book line, as older files hold
    const QHash<qint64, qint64> before = stockSnapshot();
    const qint64 numberBefore = TLib::ScalarQuery("SELECT FactorNo FROM Factor WHERE FactorId = ?", {pro}).toLongLong();
    ConvertResult c = ConvertProForma(pro);
    QVERIFY(!c.converted);
    QCOMPARE(c.shortages.size(), 1);
    QCOMPARE(c.shortages[0].KalaOptionId, qint64(Book));
    QCOMPARE(c.shortages[0].needed, qint64(6));
    // A refused conversion must leave stock, kind and number as they were, including Pen, whose
    // own quantity would have fitted.
    QCOMPARE(stockSnapshot(), before);
    QCOMPARE(kindOf(pro), int(ProForma));
    QCOMPARE(TLib::ScalarQuery("SELECT FactorNo FROM Factor WHERE FactorId = ?", {pro}).toLongLong(), numberBefore);

    TLib::ExecSql("UPDATE FactorDetails SET Number = 2 WHERE FactorDetailsId = 99"); // 3 + 2 = 5 of 5
    TLib::ExecSql("INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId, KalaOptionName, Number, "
                  "Price, SumPrice, Takhfif, Tax, TotalPrice) VALUES (100, ?, 4, ?, 'چراغ', 1, 1000, 1000, 0, 0, 1000)",
                  {pro, qint64(Lamp)});
    // Taken before converting, since the conversion uses up the next number of the unofficial
    // sales. The pro-forma's own number is not carried over.
    const qint64 lastSale = NextFactorNo(Sale, Unofficial) - 1;
    c = ConvertProForma(pro);
    QVERIFY(c.converted);
    QCOMPARE(c.FactorNo, lastSale + 1);
    QCOMPARE(stockOf(Book), qint64(0));
    // Pen goes from 10 to 8, moved once for its one line of 2.
    QCOMPARE(stockOf(Pen), qint64(8));
    QCOMPARE(stockOf(Lamp), qint64(-1)); // counted from 0
    QCOMPARE(kindOf(pro), int(Sale));
    QCOMPARE(TLib::ScalarQuery("SELECT FactorDate FROM Factor WHERE FactorId = ?", {pro}).toString(),
             QStringLiteral("1404/05/10"));
    QVERIFY(!ConvertProForma(pro).converted); // a sale now: nothing moves again
    QCOMPARE(stockOf(Book), qint64(0));
  }

  // Actions on an invoice that is gone report failure and change nothing.
  void actionsOnAVanishedInvoice() {
    TestDb db;
    fillShop();
    const qint64 purchase = saved(Purchase, {{Pen, "4"}});
    QCOMPARE(stockOf(Pen), qint64(14));
    QVERIFY(DeleteInvoice(purchase)); // the purchase's stock goes back out
    QCOMPARE(stockOf(Pen), qint64(10));
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM FactorDetails WHERE FactorId = ?", {purchase}).toInt(), 0);

    // Both values are tried because marking unpaid could otherwise look like success when there is
    // no row to change.
    QVERIFY(!SetPaid(purchase, true));
    QVERIFY(!SetPaid(purchase, false));
    QVERIFY(!DeleteInvoice(purchase));
    const ConvertResult c = ConvertProForma(purchase);
    QVERIFY(!c.converted);
    QVERIFY(!c.message.isEmpty());
    QCOMPARE(stockOf(Pen), qint64(10));
  }
};

// Runs the tests under a QCoreApplication, without a display. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestInvoiceList)
#include "tst_invoice_list.moc"
