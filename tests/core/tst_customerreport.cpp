// The customer report's and the customer file's statements: every filter
// against a small shop with known answers (quotes, "%" and "_" taken
// literally, SQL in a box is text), the goods filters through the lines'
// index, the state switch of many customers as one transaction, the file's
// save (duplicate codes of others, a legal entity's sex), its reads, and the
// printed dataset.
#include "common/connection.h"
#include "common/records.h"
#include "common/zverror.h"
#include "core/reportfixture.h"
#include "core/testdb.h"
#include "report/core/reportlayout.h"

#include <QElapsedTimer>
#include <QFile>
#include "customers/core/customer_report.h"
#include "customers/core/customer_store.h"

#include <QSqlQuery>
#include <QtTest>

// Lets filters_data keep a ReportFilter in a table column and filters() fetch it. The macro
// specialises a template of Qt, so it stands outside any namespace and names the type in full.
Q_DECLARE_METATYPE(Customers::ReportFilter)

using namespace Customers;

namespace {

// The most memory the process has held, in megabytes (Linux).
double peakMegabytes() {
  // Linux keeps the process's highest resident size here. Where the file is missing the result is
  // -1.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  // The wanted line looks like "VmHWM:  307200 kB": six characters of label, blanks, then
  // kilobytes, so 307200 / 1024 gives 300.
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

// Runs the statement and returns the customer ids in the order delivered, so comparing them with a
// list also checks the order.
QList<qint64> ids(const Statement &statement) {
  QSqlQuery query = TLib::PrepareAndRun(statement.sql, statement.params);
  QList<qint64> result;
  while (query.next())
    result << query.value(QStringLiteral("PersonId")).toLongLong();
  return result;
}

// A column name cannot be a bound value, so it is put into the text, and callers pass literals.
// The id is bound.
QVariant personValue(qint64 id, const char *column) {
  return TLib::ScalarQuery(QStringLiteral("SELECT %1 FROM Person WHERE PersonId = ?").arg(QLatin1String(column)),
                           {id});
}

// 1 natural, official, active, city 1 (province 1), with codes and a "50%" address;
// 2 legal, unofficial, active, city 16 (province 2), quoted name and address;
// 3 natural, no invoice kind, inactive, female, city 2 (province 1);
// 4 legal, no invoice kind, inactive, no city; 5 "a_b" natural, official, city 17.
// Goods: group 1 holds goods 1 (options 1, 2) and 2 (option 3); group 2 goods 3 (option 4).
// Invoices: 1 sale of customer 1 (option 1, 1403/01/10, unpaid), 2 pro-forma of 2
// (option 3, 1403/05/01), 3 purchase of 3 (option 4, 1403/02/01), 4 sale of 1
// (option 4, 1403/06/01, paid), 5 sale of 5 without lines (1403/03/03).
void fillShop() {
  // Rows go in parents first (customers, goods groups, goods, options, invoices, lines), so that a
  // foreign key finds its target. Cities and provinces are not inserted here: TestDb has to bring
  // them. Names are written with the Arabic yeh and kaf, and the doubled apostrophes store single
  // ones.
  TLib::ExecSql(QStringLiteral(
      "INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Address, CityId, CodePosti, Mobile, Phone, "
      "Email, NationalCode, CodeEghtesadi, SabtNo, Active, Sex, RasmiOrNot) VALUES "
      "(1, 1, 'علي رضايي', 'خيابان 50% تخفيف', 1, '1111', '09121111111', '02188776655', 'ali@x.ir', "
      "'0012345679', NULL, NULL, 1, 1, 1), "
      "(2, 2, 'شركت \"نور\"', 'كوچه ''بهار''', 16, '2222', '09351111111', '0311111', 'info@noor.ir', "
      "'10100123456', '411222', '12345', 1, NULL, 0), "
      "(3, 1, 'مريم قزويني', 'رشت', 2, NULL, NULL, NULL, NULL, '0098765432', NULL, NULL, 0, 0, NULL), "
      "(4, 2, 'فروشگاه ماه', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL), "
      "(5, 1, 'a_b', NULL, 17, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1, NULL, 1)"));
  TLib::ExecSql(QStringLiteral("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'لوازم'), (2, 'خدمات')"));
  TLib::ExecSql(QStringLiteral(
      "INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (1, 1, 'خودكار'), (2, 1, 'كتاب'), (3, 2, 'تعمير')"));
  TLib::ExecSql(QStringLiteral("INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, Price, Number) VALUES "
                               "(1, 'آبي', 1, 100, 50), (2, 'قرمز', 1, 100, 50), (3, 'جلد سخت', 2, 300, 50), "
                               "(4, 'در محل', 3, 500, NULL)"));
  // Invoice 1 is customer 1's only unpaid sale, the 200 that fileReads expects as the debt.
  // Invoice 4 carries a discount: 500 - 50 = 450.
  TLib::ExecSql(QStringLiteral(
      "INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, PersonFullName, NaghdPay, "
      "Pay, SumPrice, SumTakhfif, SumTax, TotalPrice, FactorNo) VALUES "
      "(1, 1, 1, '1403/01/10', 1, 'علي رضايي', 1, 0, 200, 0, 0, 200, 1), "
      "(2, 3, 2, '1403/05/01', 2, 'شركت نور', 0, 0, 300, 0, 0, 300, 1), "
      "(3, 2, 2, '1403/02/01', 3, 'مريم قزويني', 0, 0, 500, 0, 0, 500, 1), "
      "(4, 1, 1, '1403/06/01', 1, 'علي رضايي', 0, 1, 500, 50, 0, 450, 2), "
      "(5, 1, 1, '1403/03/03', 5, 'a_b', 0, NULL, 0, 0, 0, 0, 3)"));
  // Option 2 is on no line and invoice 5 has none; rows in filters_data depend on both.
  TLib::ExecSql(QStringLiteral(
      "INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId, Number, Price, Takhfif, Tax, "
      "SumPrice, TotalPrice) VALUES (1, 1, 1, 1, 2, 100, 0, 0, 200, 200), (2, 2, 1, 3, 1, 300, 0, 0, 300, 300), "
      "(3, 3, 1, 4, 1, 500, 0, 0, 500, 500), (4, 4, 1, 4, 1, 500, 50, 0, 500, 450)"));
}

} // namespace

// Reading goes from a ReportFilter through ReportStatement to ids(); writing goes through
// UpdatePerson, SwitchActive or ToggleActive and is checked with personValue. A slot that needs a
// database opens its own, so no slot sees another's changes and each can run alone.
class TestCustomerReport : public QObject {
  Q_OBJECT

private slots:
  void filters_data() {
    QTest::addColumn<ReportFilter>("filter");
    QTest::addColumn<QList<qint64>>("expected");
    auto row = [](const char *name, const std::function<void(ReportFilter &)> &set, QList<qint64> expected) {
      ReportFilter f;
      set(f);
      QTest::newRow(name) << f << expected;
    };
    // Customer 4 has neither city nor invoice and must still be listed.
    row("nothing: everyone", [](ReportFilter &) {}, {1, 2, 3, 4, 5});
    row("one letter anywhere in the name", [](ReportFilter &f) { f.name = QStringLiteral("ي"); }, {1, 3});
    // Stored with the Arabic yeh, searched with the Persian one; both must be treated as the same
    // letter.
    row("typed Persian yeh", [](ReportFilter &f) { f.name = QStringLiteral("رضایی"); }, {1});
    row("double quotes", [](ReportFilter &f) { f.name = QStringLiteral("\"نور\""); }, {2});
    // As a LIKE wildcard it would match any name of one letter or more; taken literally, only a_b
    // has it.
    row("underscore is a letter", [](ReportFilter &f) { f.name = QStringLiteral("_"); }, {5});
    row("percent in the address", [](ReportFilter &f) { f.address = QStringLiteral("50%"); }, {1});
    row("percent alone", [](ReportFilter &f) { f.address = QStringLiteral("%"); }, {1});
    row("apostrophes", [](ReportFilter &f) { f.address = QStringLiteral("'بهار'"); }, {2});
    row("SQL in a box is text", [](ReportFilter &f) { f.name = QStringLiteral("' OR 1=1 --"); }, {});
    row("blanks are no filter", [](ReportFilter &f) { f.email = QStringLiteral("   "); }, {1, 2, 3, 4, 5});
    row("e-mail", [](ReportFilter &f) { f.email = QStringLiteral("noor"); }, {2});
    row("registration number", [](ReportFilter &f) { f.sabtNo = QStringLiteral("234"); }, {2});
    row("economic code", [](ReportFilter &f) { f.codeEghtesadi = QStringLiteral("4112"); }, {2});
    row("postal code", [](ReportFilter &f) { f.codePosti = QStringLiteral("111"); }, {1});
    row("national code", [](ReportFilter &f) { f.nationalCode = QStringLiteral("98765"); }, {3});
    row("mobile", [](ReportFilter &f) { f.mobile = QStringLiteral("0912"); }, {1});
    row("landline", [](ReportFilter &f) { f.phone = QStringLiteral("8877"); }, {1});
    row("legal entities", [](ReportFilter &f) { f.kind = LegalEntity; }, {2, 4});
    row("official", [](ReportFilter &f) { f.official = true; }, {1, 5});
    // Customer 2 has 0, customers 3 and 4 have NULL; testing for 0 alone would lose the last two.
    row("unofficial includes an empty flag", [](ReportFilter &f) { f.official = false; }, {2, 3, 4});
    row("legal and unofficial", [](ReportFilter &f) { f.kind = LegalEntity; f.official = false; }, {2, 4});
    row("province", [](ReportFilter &f) { f.ostanId = 1; }, {1, 3});
    row("city", [](ReportFilter &f) { f.cityId = 16; }, {2});
    // Group 1 reaches customer 1 through a sale and customer 2 through a pro-forma; the kind of
    // invoice is not asked.
    row("goods group, any invoice kind", [](ReportFilter &f) { f.kalaGroupId = 1; }, {1, 2});
    row("goods group and province", [](ReportFilter &f) { f.kalaGroupId = 2; f.ostanId = 1; }, {1, 3});
    row("goods group and city", [](ReportFilter &f) { f.kalaGroupId = 2; f.cityId = 2; }, {3});
    row("goods", [](ReportFilter &f) { f.kalaId = 1; }, {1});
    row("option", [](ReportFilter &f) { f.kalaOptionId = 3; }, {2});
    row("option nobody bought", [](ReportFilter &f) { f.kalaOptionId = 2; }, {});
    // Two different lines may meet the two conditions: customer 1 has goods 1 of group 1 on
    // invoice 1 and goods 3 on invoice 4. Customer 2 meets just the first, customer 3 just the
    // second.
    row("goods of another group: both apply", [](ReportFilter &f) { f.kalaGroupId = 1; f.kalaId = 3; }, {1});
    row("invoice dates", [](ReportFilter &f) {
      // Invoice 2 is dated on the first day itself, so the start is included.
      f.dateFrom = QStringLiteral("1403/05/01");
      f.dateTo = QStringLiteral("1403/12/29");
    }, {1, 2});
    // Invoice 5 is dated on the last day, so the end is included, and it counts although it has no
    // lines.
    row("invoice dates, open start", [](ReportFilter &f) { f.dateTo = QStringLiteral("1403/03/03"); }, {1, 3, 5});
    row("goods group within dates", [](ReportFilter &f) {
      // Customer 1 also bought from group 2, but on 1403/06/01, and the early invoice 1 holds
      // goods of group 1. Goods and date must therefore meet on the same invoice.
      f.kalaGroupId = 2;
      f.dateTo = QStringLiteral("1403/03/01");
    }, {3});
  }
  void filters() {
    QFETCH(ReportFilter, filter);
    QFETCH(QList<qint64>, expected);
    TestDb db;
    fillShop();
    QCOMPARE(ids(ReportStatement(filter)), expected);
  }

  void calculatedTexts() {
    TestDb db;
    fillShop();
    QSqlQuery q = TLib::PrepareAndRun(ReportStatement({}).sql);
    QHash<qint64, QStringList> texts;
    while (q.next())
      texts[q.value("PersonId").toLongLong()] = {q.value("ActiveStr").toString(), q.value("RasmiOrNotStr").toString(),
                                                 q.value("SexStr").toString(), q.value("PersonGroupName").toString(),
                                                 q.value("CityName").toString(), q.value("OstanName").toString()};
    QCOMPARE(texts[1].mid(0, 3), (QStringList{"فعال", "رسمي", "مذکر"}));
    QCOMPARE(texts[3].mid(0, 3), (QStringList{"غيرفعال", "غير رسمي", "مونث"}));
    // A missing official flag reads as unofficial, but a missing sex stays empty.
    QCOMPARE(texts[4].mid(0, 3), (QStringList{"غيرفعال", "غير رسمي", ""}));
    QCOMPARE(texts[1][4], QStringLiteral("اراك"));
    QVERIFY(!texts[1][5].isEmpty() && !texts[1][3].isEmpty());
    QVERIFY(texts[4][4].isEmpty());
  }

  // The goods filters read the lines' index only, never a test per customer.
  void goodsFiltersUseTheLinesIndex() {
    SKIP_ON_SERVER("the file's query plan");
    TestDb db;
    ReportFilter f;
    // Three goods filters at once, so the plan must show the index three times. No shop is filled,
    // because EXPLAIN QUERY PLAN does not run the statement itself.
    f.kalaGroupId = 1;
    f.kalaId = 1;
    f.kalaOptionId = 1;
    const Statement s = ReportStatement(f);
    QSqlQuery plan = TLib::PrepareAndRun(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params);
    QStringList steps;
    while (plan.next())
      steps << plan.value(3).toString();
    const QString all = steps.join(QLatin1Char('\n'));
    QVERIFY2(all.count(QStringLiteral("COVERING INDEX IX_FactorDetails_KalaOption")) == 3, qPrintable(all));
    // A correlated subquery would be run again for each customer.
    QVERIFY2(!all.contains(QStringLiteral("CORRELATED")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("SCAN FactorDetails")), qPrintable(all));
  }

  void switchSwapsEachTickedCustomer() {
    TestDb db;
    fillShop();
    // Each one is turned round by itself: customer 1 goes off and customer 3 comes on in the same
    // call.
    QCOMPARE(SwitchActive({1, 3}), 2);
    QCOMPARE(personValue(1, "Active").toInt(), 0);
    QCOMPARE(personValue(3, "Active").toInt(), 1);
    QCOMPARE(personValue(2, "Active").toInt(), 1); // not ticked
    QCOMPARE(SwitchActive({}), 0);
  }

  // More customers than a statement can bind values, all or none.
  void switchManyInOneTransaction() {
    TestDb db;
    // 40000 is more than the 32766 values a SQLite statement takes by default. With i % 2 the odd
    // ids are active, 20000 in all.
    TLib::ExecSql(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        "INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Active) SELECT i, 1, 'p' || i, i % 2 FROM n"));
    QVariantList all;
    for (int i = 1; i <= 40000; ++i)
      all << i;
    // A failure on one row in the middle: nothing changes.
    AddFailingTrigger("Refuse", "UPDATE OF Active", "Person", "OLD.PersonId = 20000", "refused");
    QVERIFY_THROWS_EXCEPTION(ZvError, SwitchActive(all));
    // Swapping only customers 1 to 19999 would switch 10000 off and 9999 on and leave a sum of
    // 19999. A full swap gives 20000 again, so customer 1 is checked as well.
    QCOMPARE(TLib::ScalarQuery(QStringLiteral("SELECT SUM(Active) FROM Person")).toInt(), 20000);
    QCOMPARE(personValue(1, "Active").toInt(), 1);
    DropFailingTrigger("Refuse", "Person");
    QCOMPARE(SwitchActive(all), 40000);
    QCOMPARE(personValue(1, "Active").toInt(), 0);
    QCOMPARE(personValue(2, "Active").toInt(), 1);
    QCOMPARE(TLib::ScalarQuery(QStringLiteral("SELECT SUM(Active) FROM Person")).toInt(), 20000);
  }

  // Every customer of a large shop printed: the list is laid out page by page, so
  // its first page is there at once and the whole list never holds every page.
  void printingAHundredThousandCustomers() {
    ReportFixture f;
    // The running number is part of each name, so the text of a page shows which customers are on
    // it.
    TLib::ExecSql(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Address, Mobile, Phone, NationalCode, CodePosti, "
        "Email, Active, RasmiOrNot, Cmnt) SELECT i, 1 + i % 2, 'مشتري شماره ' || i || ' فروشگاه', "
        "'خيابان آزادي، كوچه ' || (i % 90) || '، پلاك ' || i, '0912' || (1000000 + i), '021' || (8000000 + i), "
        "'00' || (12345678 + i), '14159' || (10000 + i % 90000), 'c' || i || '@shop.ir', i % 2, i % 2, "
        "'مشتري قديمي' FROM n"));
    QVariantList all;
    all.reserve(100000);
    for (int i = 1; i <= 100000; ++i)
      all << i;
    QElapsedTimer timer;
    timer.start();
    CustomerListPrint list = PrepareCustomerList(all, f.folder(), QStringLiteral("1403/05/20"), QStringLiteral("فروشگاه"));
    Report::ReportDocument document(std::move(list.tpl), std::move(list.data));
    // Lays out page 0 alone; the result holds one page, whatever the length of the list.
    const Report::LaidReport first = document.pages(0);
    const qint64 firstPageMs = timer.elapsed();
    QCOMPARE(first.pageCount(), 1);
    // Stored with the Arabic yeh and a Latin 1, printed with the Persian yeh and digit. The word
    // after the number keeps customers 10 or 100 from matching.
    QVERIFY(first.pageTexts(0).join(u' ').contains(QStringLiteral("مشتری شماره ۱ فروشگاه")));
    qInfo("first page of 100,000 customers after %lld ms", firstPageMs);
    QVERIFY2(firstPageMs < 1000, qPrintable(QString::number(firstPageMs)));

    const int pages = document.pageCount();
    // The returned report holds just the page asked for, so its text is at index 0.
    const Report::LaidReport last = document.pages(pages - 1);
    QVERIFY(last.pageTexts(0).join(u' ').contains(QStringLiteral("مشتری شماره ۱۰۰۰۰۰ فروشگاه")));
    const double peak = peakMegabytes();
    qInfo("%d pages counted after %lld ms, peak %.0f MB", pages, timer.elapsed(), peak);
    // The peak belongs to the whole process, so slots run earlier count too. Where it cannot be
    // read, -1 passes.
    QVERIFY2(peak < 300, qPrintable(QString::number(peak)));
  }

  void printDatasetHoldsTheTickedRows() {
    TestDb db;
    fillShop();
    // Asked for as 3, 1 but delivered as 1, 3: the rows do not follow the order of ticking.
    const Report::ReportDataset d = PrintDataset({3, 1}, QStringLiteral("frxDBDataset1"));
    QCOMPARE(d.name(), QStringLiteral("frxDBDataset1"));
    QCOMPARE(d.rowCount(), 2);
    QCOMPARE(d.value(0, QStringLiteral("PersonId")).toInt(), 1);
    QCOMPARE(d.value(1, QStringLiteral("SexStr")).toString(), QStringLiteral("مونث"));
    for (const char *field : {"PersonGroupName", "CityName", "OstanName", "ActiveStr", "RasmiOrNotStr", "Email", "Cmnt"})
      QVERIFY2(d.fieldIndex(QLatin1String(field)) >= 0, field);
  }

  void fileSave() {
    TestDb db;
    fillShop();
    // The same object is reused and built up step by step, so a later save also carries what was
    // set before it.
    PersonChanges c;
    c.texts.PersonFullName = QStringLiteral("علي رضايي نو");
    c.texts.NationalCode = QStringLiteral("10100123456"); // customer 2's
    QCOMPARE(UpdatePerson(1, c), UpdateOutcome::DuplicateNationalCode);
    // The refusal covers the whole save: the new name is not stored either.
    QCOMPARE(personValue(1, "PersonFullName").toString(), QStringLiteral("علي رضايي"));
    // Its own code is no duplicate; choices left out keep their values.
    c.texts.NationalCode = QStringLiteral("0012345679");
    c.texts.SabtNo = QStringLiteral("999"); // not a natural person's
    QCOMPARE(UpdatePerson(1, c), UpdateOutcome::Stored);
    QCOMPARE(personValue(1, "PersonFullName").toString(), QStringLiteral("علي رضايي نو"));
    QCOMPARE(personValue(1, "CityId").toInt(), 1);
    QCOMPARE(personValue(1, "Sex").toInt(), 1);
    QCOMPARE(personValue(1, "RasmiOrNot").toInt(), 1);
    QVERIFY(personValue(1, "SabtNo").isNull());
    // Texts differ from the choices above: one left empty replaces the stored value, so a caller
    // has to fill in all those it wants to keep.
    QVERIFY(personValue(1, "Email").isNull()); // an emptied text is NULL
    // Turned into a legal entity: no sex, whatever the combo held.
    c.PersonGroupId = LegalEntity;
    c.Sex = true;
    c.CityId = 16;
    QCOMPARE(UpdatePerson(1, c), UpdateOutcome::Stored);
    QVERIFY(personValue(1, "Sex").isNull());
    // The 999 dropped for a natural person is kept now that the customer is a legal entity.
    QCOMPARE(personValue(1, "SabtNo").toString(), QStringLiteral("999"));
    QCOMPARE(personValue(1, "CityId").toInt(), 16);
    QCOMPARE(UpdatePerson(77, c), UpdateOutcome::Missing);
    // Two windows (or stations) opened the file; the second save finds the first's and is refused.
    const PersonFile here = *LoadPersonFile(1), there = *LoadPersonFile(1);
    // Until here openedRowVersion was unset and the saves went through without this check. Both
    // files were read at the same version; the first save moves it on, which leaves
    // here.RowVersion stale.
    c.openedRowVersion = there.RowVersion;
    c.texts.Cmnt = QStringLiteral("ایستگاه دیگر");
    QCOMPARE(UpdatePerson(1, c), UpdateOutcome::Stored);
    c.openedRowVersion = here.RowVersion;
    c.texts.Cmnt = QStringLiteral("این پنجره");
    QCOMPARE(UpdatePerson(1, c), UpdateOutcome::ChangedElsewhere);
    QCOMPARE(personValue(1, "Cmnt").toString(), QStringLiteral("ایستگاه دیگر"));
    c.openedRowVersion = LoadPersonFile(1)->RowVersion; // opened again
    QCOMPARE(UpdatePerson(1, c), UpdateOutcome::Stored);
    QCOMPARE(personValue(1, "Cmnt").toString(), QStringLiteral("این پنجره"));
    c.openedRowVersion.reset();
    // The search index follows the new name.
    ReportFilter f;
    f.name = QStringLiteral("رضايي نو");
    QCOMPARE(ids(ReportStatement(f)), QList<qint64>{1});
  }

  void fileReads() {
    TestDb db;
    QCOMPARE(LargestPersonId(), 0);
    fillShop();
    // Customer 4 has no invoice, so no foreign key holds it back; the gap it leaves serves the
    // checks for a missing customer below.
    TLib::ExecSql(QStringLiteral("DELETE FROM Person WHERE PersonId = 4"));
    QCOMPARE(SmallestPersonId(), 1);
    QCOMPARE(LargestPersonId(), 5);
    QVERIFY(!LoadPersonFile(4));
    const auto file = LoadPersonFile(3);
    QVERIFY(file);
    QVERIFY(!file->Active);
    // A 0 in the column is a known answer, female, and must not be confused with an unset value.
    QCOMPARE(file->record.Sex, std::optional<bool>(false));
    QVERIFY(!file->record.RasmiOrNot);
    QCOMPARE(ProvinceOfCity(16), std::optional<qint64>(2));
    QVERIFY(!ProvinceOfCity(999999));
    QSqlQuery q = TLib::PrepareAndRun(FileInvoicesStatement(1).sql, FileInvoicesStatement(1).params);
    QStringList rows;
    while (q.next())
      rows << QStringLiteral("%1 %2 %3").arg(q.value("FactorId").toString(), q.value("NaghdPayStr").toString(),
                                             q.value("PayStr").toString());
    QCOMPARE(rows, (QStringList{"1 نقدی پرداخت نشده", "4 غیر نقدی پرداخت شده"}));
    QCOMPARE(UnpaidTotal(1), qint64(200)); // the paid sale does not count
    QCOMPARE(UnpaidTotal(2), qint64(0));   // a pro-forma is no debt
    QCOMPARE(UnpaidTotal(3), qint64(0));   // a purchase is owed to the customer
    QVERIFY(ToggleActive(3));
    QCOMPARE(personValue(3, "Active").toInt(), 1);
    // Customer 4 was deleted above; false says that there was no row to change.
    QVERIFY(!ToggleActive(4));
  }

  // An empty choice stays empty, so a cancelled dialog can still be told apart. The suffix is
  // compared without regard to case, and another one is kept with .xlsx added: list.xls becomes
  // list.xls.xlsx.
  void workbookFileName_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("cancelled") << "" << "";
    QTest::newRow("no suffix") << "/tmp/list" << "/tmp/list.xlsx";
    QTest::newRow("suffix") << "/tmp/list.xlsx" << "/tmp/list.xlsx";
    QTest::newRow("capitals") << "/tmp/list.XLSX" << "/tmp/list.XLSX";
    QTest::newRow("another suffix") << "/tmp/list.xls" << "/tmp/list.xls.xlsx";
  }
  void workbookFileName() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(WorkbookFileName(chosen), written);
  }
};

QTEST_MAIN(TestCustomerReport)
#include "tst_customerreport.moc"
