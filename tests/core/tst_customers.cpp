// The customers' statements and rules: storing a new customer (numbers, NULLs,
// kind rules, duplicate national codes, failures), the list filters and the
// search (literal "contains" through the trigram index and the scan alike),
// deletes, and the national-id checks.
#include "common/connection.h"
#include "common/persianorder.h"
#include "common/records.h"
#include "common/textchecks.h"
#include "common/zverror.h"
#include "core/testdb.h"
#include "customers/core/customer_store.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <algorithm>

using namespace Customers;

namespace {

// Counts rows whatever their kind or state, so a test can show that a refused insert or delete
// left the table as it was.
int personCount() {
  return TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Person")).toInt();
}

// Runs a store's statement with its bound values and takes one field from each row, in the order
// the statement gives. A NULL stays a null QVariant, which reads as empty text later on.
QVariantList column(const Statement &statement, const QString &field) {
  QSqlQuery query = TLib::PrepareAndRun(statement.sql, statement.params);
  QVariantList values;
  while (query.next())
    values << query.value(field);
  return values;
}

// The statement must select PersonId. The order is kept, so comparing with a fixed list checks the
// sorting as well as the matches.
QList<qint64> ids(const Statement &statement) {
  QList<qint64> result;
  for (const QVariant &v : column(statement, QStringLiteral("PersonId")))
    result << v.toLongLong();
  return result;
}

// Writes straight to the table, past the trimming, digit and duplicate rules of InsertPerson, so
// the tests can plant rows the store would not produce, such as a code of three blanks. A default
// QVariant is bound as NULL. Leaving out the state gives an active customer; an unknown state has
// to be passed as QVariant().
void addPerson(qint64 id, qint64 kind, const QString &name, const QVariant &code, const QVariant &mobile = {},
               const QVariant &phone = {}, const QVariant &active = 1) {
  TLib::ExecSql(QStringLiteral("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, NationalCode, Mobile, "
                               "Phone, Active) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {id, kind, name, code, mobile, phone, active});
}

// Customers whose texts hold the characters a LIKE pattern or an index query
// could misread: wildcards, quotes, a backslash, an apostrophe.
void fillPeople() {
  Transaction batch; // one write to the disk, not six
  // Customers 1 and 3 share parts on purpose: both codes contain 1234 and 45, and both phones
  // contain 8877, so a filter on those must find the two.
  addPerson(1, 1, "علي رضايي", "0012345679", "09121234567", "02188776655");
  addPerson(2, 2, "شركت 100% سهامي", "10100000005", "09351112233", {}, 1);
  addPerson(3, 1, "مريم قزويني", "0451234567", {}, "0218877", 0);
  addPerson(4, 2, "فروشگاه \"نور\" و 'ماه'", {}, "09129998877", {}, 0);
  // The one customer here with neither state: Active is NULL, which the filter and display tests
  // tell apart from 0.
  addPerson(5, 1, "a_b\\c", "   ", {}, {}, QVariant());
  addPerson(6, 1, "ab%c", {}, {}, {}, 1);
  // A Transaction that goes out of scope without a commit is rolled back, and the six rows with
  // it.
  batch.commit();
}

} // namespace

// Each slot that reads or writes data makes its own TestDb first, so numbers can be written as
// constants: Person starts empty and the first customer stored gets 1. A slot ending in _data
// fills the table that Qt Test feeds, row by row, to the slot of the same name.
class TestCustomers : public QObject {
  Q_OBJECT

private slots:
  // Lists, combos and pickers sort in the Persian alphabet, as the grids do:
  // one collation for every ORDER BY on Persian text.
  void listsFollowThePersianAlphabet() {
    TestDb db;
    QStringList names;
    // The letters are given in exactly the reverse of the expected order, so a sort that did
    // nothing would fail. Sorting by code point would fail too: پ, چ, ژ and گ have higher codes
    // than ي and would land after it.
    QSqlQuery query = TLib::PrepareAndRun(QStringLiteral(
        "SELECT column1 FROM (VALUES ('ي'), ('گ'), ('ك'), ('ژ'), ('ز'), ('چ'), ('ج'), ('پ'), ('ب'), ('B'), ('۲'), "
        "('1')) AS v ORDER BY column1 COLLATE PERSIAN"));
    while (query.next())
      names << query.value(0).toString();
    const QStringList expected{"1", "۲", "B", "ب", "پ", "ج", "چ", "ز", "ژ", "ك", "گ", "ي"};
    QCOMPARE(names, expected);
    for (int i = 1; i < expected.size(); ++i)
      QVERIFY(PersianOrder::compare(expected[i - 1], expected[i]) < 0); // the grids' order too

    QStringList provinces;
    for (const Item &item : Provinces())
      provinces << item.name;
    const auto before = [&](const QString &a, const QString &b) { return provinces.indexOf(a) < provinces.indexOf(b); };
    // By code point چ comes after خ and گ after ل, so this pair and the one of گيلان and لرستان
    // hold only under the Persian collation. The other two pairs would hold either way.
    QVERIFY(before(QStringLiteral("چهارمحال و بختياري"), QStringLiteral("خراسان رضوي")));
    QVERIFY(before(QStringLiteral("گلستان"), QStringLiteral("گيلان")));
    QVERIFY(before(QStringLiteral("گيلان"), QStringLiteral("لرستان")));
    QVERIFY(before(QStringLiteral("كرمان"), QStringLiteral("گلستان")));
    QCOMPARE(provinces.last(), QStringLiteral("يزد"));
  }

  void provincesAndCitiesByName() {
    TestDb db;
    const QVector<Item> provinces = Provinces();
    QVERIFY(provinces.size() > 10);
    // Equal neighbours are allowed here, unlike in the letter test, since the order is what
    // matters and not that names are unique.
    for (int i = 1; i < provinces.size(); ++i)
      QVERIFY(PersianOrder::compare(provinces[i - 1].name, provinces[i].name) <= 0);
    // The loop below would pass on an empty list, so the list is first shown to hold something;
    // each city is then looked up again in the table to confirm its province.
    const QVector<Item> cities = CitiesOf(provinces.first().id);
    QVERIFY(!cities.isEmpty());
    for (const Item &city : cities)
      QCOMPARE(TLib::ScalarQuery("SELECT OstanId FROM City WHERE CityId = ?", {city.id}).toLongLong(),
               provinces.first().id);
    // An unknown province gives an empty list, not an error.
    QVERIFY(CitiesOf(-1).isEmpty());
  }

  void newCustomerTakesTheNextNumberAndStoresNulls() {
    TestDb db;
    // The kind is not set here, so the PersonGroupId of 1 found below comes from the record's own
    // default.
    PersonRecord natural;
    natural.PersonFullName = "علي";
    natural.Sex = true;
    natural.SabtNo = "123";        // not a natural person's field
    natural.CodeEghtesadi = "456"; // nor this
    const InsertResult first = InsertPerson(natural);
    QCOMPARE(first.outcome, InsertResult::Stored);
    QCOMPARE(first.personId, qint64(1));
    auto row = TLib::RunQuery("SELECT * FROM Person WHERE PersonId = 1");
    QCOMPARE(row->value("Active").toInt(), 1);
    QCOMPARE(row->value("Sex").toInt(), 1);
    QCOMPARE(row->value("PersonGroupId").toInt(), 1);
    // Fields left empty must be stored as NULL, not as empty text. SabtNo and CodeEghtesadi were
    // filled in above and must still be NULL, because the store drops what does not belong to the
    // kind. The field name is the failure message, as the loop would otherwise not tell which one
    // broke.
    for (const char *field : {"CityId", "SabtNo", "CodeEghtesadi", "NationalCode", "Mobile", "Phone", "Email",
                              "Address", "CodePosti", "Cmnt", "RasmiOrNot", "Pic"})
      QVERIFY2(row->value(field).isNull(), field);

    // Leaves a gap from 2 to 39. The next customer must get 41, the highest number plus one, and
    // not the first free number.
    addPerson(40, 1, "x", {});
    PersonRecord legal;
    legal.PersonGroupId = LegalEntity;
    legal.PersonFullName = "شركت";
    legal.Sex = false; // a legal entity has none
    legal.SabtNo = "12345";
    legal.CodeEghtesadi = "411111111111";
    legal.RasmiOrNot = false;
    // City numbers are checked by reference, so an existing one is taken from the table instead of
    // a constant.
    legal.CityId = TLib::ScalarQuery("SELECT MIN(CityId) FROM City").toLongLong();
    const InsertResult second = InsertPerson(legal);
    QCOMPARE(second.personId, qint64(41));
    row = TLib::RunQuery("SELECT * FROM Person WHERE PersonId = 41");
    QVERIFY(row->value("Sex").isNull());
    QCOMPARE(row->value("SabtNo").toString(), QStringLiteral("12345"));
    QCOMPARE(row->value("CodeEghtesadi").toString(), QStringLiteral("411111111111"));
    // An explicit false is stored as 0, while the first customer's unset value became NULL; the
    // two must not be merged.
    QCOMPARE(row->value("RasmiOrNot").toInt(), 0);
    QCOMPARE(row->value("CityId").toLongLong(), *legal.CityId);
  }

  void duplicateNationalCodes() {
    TestDb db;
    // Planted past the store, so the table holds a code of blanks before the first check for
    // duplicates.
    addPerson(1, 1, "blank code", "   ");
    PersonRecord p;
    p.PersonFullName = "a";
    p.NationalCode = "0012345679";
    QCOMPARE(InsertPerson(p).outcome, InsertResult::Stored);
    const InsertResult again = InsertPerson(p);
    QCOMPARE(again.outcome, InsertResult::DuplicateNationalCode);
    // A refused insert reports 0 as its number, so callers must look at the outcome before using
    // personId.
    QCOMPARE(again.personId, qint64(0));
    QCOMPARE(personCount(), 2);
    // Empty codes never count, however many customers have none.
    p.NationalCode.clear();
    QCOMPARE(InsertPerson(p).outcome, InsertResult::Stored);
    QCOMPARE(InsertPerson(p).outcome, InsertResult::Stored);
    p.NationalCode = "   ";
    QCOMPARE(InsertPerson(p).outcome, InsertResult::Stored);
    // The two from before plus three without a real code: one of them with blanks, which match
    // neither each other nor the planted row.
    QCOMPARE(personCount(), 5);
    QVERIFY(!NationalCodeTaken("   "));
    QVERIFY(NationalCodeTaken("0012345679"));
    QVERIFY(!NationalCodeTaken("001234567")); // equal, not contained

    // Compared and stored trimmed, with 0-9 for Persian and Arabic-Indic digits, by both windows' stores.
    for (const QString &typed : {QStringLiteral(" 0012345679"), QStringLiteral("۰۰۱۲۳۴۵۶۷۹"),
                                 QStringLiteral("٠٠١٢٣٤٥٦٧٩ ")}) {
      QVERIFY2(NationalCodeTaken(typed), qPrintable(typed));
      p.NationalCode = typed;
      QCOMPARE(InsertPerson(p).outcome, InsertResult::DuplicateNationalCode);
      PersonChanges changes;
      changes.texts = p;
      // Customer 3 was stored above without a code, so the code it is given here belongs to
      // someone else, customer 2, and the update has to refuse it as the insert does.
      QCOMPARE(UpdatePerson(3, changes), UpdateOutcome::DuplicateNationalCode);
    }
    p.NationalCode = QStringLiteral(" ۱۰۱۰۰۱۲۳۴۵۶ ");
    p.Mobile = QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷");
    const qint64 id = InsertPerson(p).personId;
    // Joining the columns checks both in one read. A NULL in either would make the whole text NULL
    // and fail the comparison.
    QCOMPARE(TLib::ScalarQuery("SELECT NationalCode || '/' || Mobile FROM Person WHERE PersonId = ?", {id}).toString(),
             QStringLiteral("10100123456/09121234567"));
  }

  void failedInsertStoresNothing() {
    TestDb db;
    PersonRecord p;
    p.PersonFullName = "x";
    p.PersonGroupId = 9; // no such kind: refused by the reference
    QVERIFY_THROWS_EXCEPTION(ZvError, InsertPerson(p));
    p.PersonGroupId = NaturalPerson;
    p.CityId = 999999;
    // The kind is valid by now, so it is the unknown city that makes this insert throw.
    QVERIFY_THROWS_EXCEPTION(ZvError, InsertPerson(p));
    QCOMPARE(personCount(), 0);
    // With the bad city taken out the same record goes in, and it gets number 1: the two failed
    // attempts used up no number.
    p.CityId.reset();
    QCOMPARE(InsertPerson(p).personId, qint64(1)); // and the connection is usable again
  }

  // Each row names the four texts, the kind, the state and the customers expected from fillPeople,
  // by number. The state needs -1 for "none" because 0 already means inactive.
  void listFilters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<int>("kind");   // 0 = none
    QTest::addColumn<int>("active"); // -1 = none
    QTest::addColumn<QList<qint64>>("expected");
    using L = QList<qint64>;
    QTest::newRow("no filter: all, by number") << "" << "" << "" << "" << 0 << -1 << L{1, 2, 3, 4, 5, 6};
    QTest::newRow("blanks are no filter") << "  " << " " << "" << "" << 0 << -1 << L{1, 2, 3, 4, 5, 6};
    QTest::newRow("one letter anywhere") << "ي" << "" << "" << "" << 0 << -1 << L{1, 2, 3};
    QTest::newRow("two letters, non-ASCII") << "قز" << "" << "" << "" << 0 << -1 << L{3};
    QTest::newRow("long name part") << "قزوين" << "" << "" << "" << 0 << -1 << L{3};
    // The name is stored with the Arabic ي and typed here with the Persian ی; the filter has to
    // bring the needle to the stored form first.
    QTest::newRow("typed Persian yeh") << "رضایی" << "" << "" << "" << 0 << -1 << L{1};
    QTest::newRow("percent is a character") << "%" << "" << "" << "" << 0 << -1 << L{2, 6};
    QTest::newRow("percent in a long needle") << "100%" << "" << "" << "" << 0 << -1 << L{2};
    // Taken as a LIKE wildcard, this would match any name of one letter or more and return the six
    // customers.
    QTest::newRow("underscore is a character") << "_" << "" << "" << "" << 0 << -1 << L{5};
    QTest::newRow("a_b, not a?b") << "a_b" << "" << "" << "" << 0 << -1 << L{5};
    // Customer 5, whose name ends in b\c, would also match if the percent sign were a wildcard;
    // the expected list holds customer 6 alone.
    QTest::newRow("ab%c, not ab?c") << "b%c" << "" << "" << "" << 0 << -1 << L{6};
    QTest::newRow("backslash") << "b\\c" << "" << "" << "" << 0 << -1 << L{5};
    QTest::newRow("double quotes") << "\"نور\"" << "" << "" << "" << 0 << -1 << L{4};
    QTest::newRow("apostrophes") << "'ماه'" << "" << "" << "" << 0 << -1 << L{4};
    // NOT is an operator in the index's query language. Quoted as text it is simply a part no name
    // contains, so the result is empty and no error is raised.
    QTest::newRow("index query syntax is text") << "NOT" << "" << "" << "" << 0 << -1 << L{};
    QTest::newRow("code, trimmed") << "" << " 1234 " << "" << "" << 0 << -1 << L{1, 3};
    QTest::newRow("code, two digits") << "" << "45" << "" << "" << 0 << -1 << L{1, 3};
    QTest::newRow("mobile") << "" << "" << "0912" << "" << 0 << -1 << L{1, 4};
    QTest::newRow("phone") << "" << "" << "" << "8877" << 0 << -1 << L{1, 3};
    QTest::newRow("legal entities") << "" << "" << "" << "" << 2 << -1 << L{2, 4};
    QTest::newRow("inactive") << "" << "" << "" << "" << 0 << 0 << L{3, 4};
    QTest::newRow("inactive legal entities") << "" << "" << "" << "" << 2 << 0 << L{4};
    // Customer 5 has a NULL state and is in neither this list nor the inactive one, so the two
    // together give five of the six customers.
    QTest::newRow("active, unknown state left out") << "" << "" << "" << "" << 0 << 1 << L{1, 2, 6};
    // The filters are joined by AND: customer 1 alone meets the six conditions.
    QTest::newRow("everything at once") << "رضا" << "0012" << "0912" << "88" << 1 << 1 << L{1};
  }

  void listFilters() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, mobile);
    QFETCH(QString, phone);
    QFETCH(int, kind);
    QFETCH(int, active);
    QFETCH(QList<qint64>, expected);
    TestDb db;
    fillPeople();
    ListFilter filter{name, code, mobile, phone, {}, {}};
    // 0 and -1 leave the optional fields unset, which means no filter; passing them on would look
    // for such a kind or state.
    if (kind)
      filter.kind = kind;
    if (active >= 0)
      filter.active = active == 1;
    QCOMPARE(ids(ListStatement(filter)), expected);
  }

  void listShowsTheState() {
    TestDb db;
    fillPeople();
    // The list is ordered by number, so position 0 is customer 1 (active), 2 is customer 3
    // (inactive) and 4 is customer 5, whose NULL state must show as empty text.
    const QVariantList states = column(ListStatement(), "ActiveStr");
    QCOMPARE(states.value(0).toString(), QStringLiteral("فعال"));
    QCOMPARE(states.value(2).toString(), QStringLiteral("غیر فعال"));
    QCOMPARE(states.value(4).toString(), QString());
  }

  // Short needles take the scan, long ones the index: both must find exactly
  // what a plain "contains" finds, for every kind of needle cut from the data.
  void indexAndScanAgreeWithContains() {
    TestDb db;
    fillPeople();
    // The fixed seed cuts the same needles on each run, so a failure can be repeated.
    QRandomGenerator random(8);
    const QStringList names = {"محمد رضا كاظمي", "زهرا كاظمي زاده", "شركت پارس 2 گستر", "AbC dEf", "سيد علي"};
    Transaction batch;
    // Adds customers 100 to 299. The five names and seven end digits combine into 35 different
    // names, so a needle often has many matches. Codes are padded to ten digits: 4217 becomes
    // 0000004217.
    for (int i = 0; i < 200; ++i)
      addPerson(100 + i, 1, names[i % names.size()] + QString::number(i % 7),
                QStringLiteral("%1").arg(random.bounded(100000), 10, 10, QLatin1Char('0')));
    batch.commit();
    // Read without any search, these rows are what the expected lists are worked out from. They
    // are ordered by number because the lists compared below are too.
    QSqlQuery all = TLib::PrepareAndRun("SELECT PersonId, PersonFullName, NationalCode FROM Person ORDER BY PersonId");
    QVector<std::tuple<qint64, QString, QString>> rows;
    while (all.next())
      rows.append({all.value(0).toLongLong(), all.value(1).toString(), all.value(2).toString()});
    for (int n = 0; n < 300; ++n) {
      const auto &[id, name, code] = rows[random.bounded(rows.size())];
      // Every third needle, from n = 0 on, is cut from a code and the others from a name.
      const QString source = n % 3 ? name : code;
      if (source.isEmpty())
        continue;
      // Lengths run from 1 to 5, on both sides of the three letters where the index starts to
      // serve. bounded() leaves out its upper limit, hence the + 1 for the start: a source of 4
      // letters and a length of 3 can start at 0 or 1.
      const int length = 1 + random.bounded(std::min<int>(5, source.size()));
      const QString needle = source.mid(random.bounded(source.size() - length + 1), length);
      // A blank needle means no filter and would return all rows, not those containing a blank.
      if (needle.trimmed().isEmpty())
        continue;
      QList<qint64> byName, byEither;
      for (const auto &[rid, rname, rcode] : rows) {
        // SQLite's LIKE and the index both ignore the case of Latin letters.
        const bool inName = rname.contains(needle, Qt::CaseInsensitive);
        if (inName)
          byName << rid;
        if (inName || rcode.contains(needle))
          byEither << rid;
      }
      // The list's name filter must ignore codes, while the search takes either, so the same
      // needle is checked against two different lists.
      QCOMPARE(ids(ListStatement({needle, {}, {}, {}, {}, {}})), byName);
      QCOMPARE(ids(SearchStatement(needle)), byEither);
    }
  }

  // Why one and two letters are scanned: this SQLite's trigram index finds no
  // row for a two-letter needle outside ASCII. Should a later SQLite find it,
  // this fails and the scan could be retired for such needles.
  void trigramIndexMissesTwoPersianLetters() {
    SKIP_ON_SERVER("the file's trigram table");
    TestDb db;
    fillPeople();
    // The inner double quotes make the needle a phrase in the index's query. The index holds
    // pieces of three letters, so قز finds nothing where قزو does; the list below still finds
    // customer 3 through the scan.
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM PersonSearch WHERE PersonSearch MATCH '\"قز\"'").toInt(), 0);
    QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM PersonSearch WHERE PersonSearch MATCH '\"قزو\"'").toInt(), 1);
    QCOMPARE(ids(ListStatement({"قز", {}, {}, {}, {}, {}})), QList<qint64>{3});
  }

  void indexFollowsEveryChange() {
    SKIP_ON_SERVER("the file's trigram table");
    TestDb db;
    fillPeople();
    // Three kinds of update the index must follow: changed text, a change outside its columns, and
    // a new PersonId, which moves the entry from 3 to 70.
    TLib::ExecSql("UPDATE Person SET PersonFullName = 'حسن تقوي', Mobile = '09190000000' WHERE PersonId = 1");
    TLib::ExecSql("UPDATE Person SET Active = 0 WHERE PersonId = 2"); // no indexed column
    TLib::ExecSql("UPDATE Person SET PersonId = 70 WHERE PersonId = 3");
    QVERIFY(ids(SearchStatement("رضايي")).isEmpty());
    QCOMPARE(ids(SearchStatement("تقوي")), QList<qint64>{1});
    QCOMPARE(ids(ListStatement({{}, {}, "0919", {}, {}, {}})), QList<qint64>{1});
    QCOMPARE(ids(SearchStatement("قزوين")), QList<qint64>{70});
    QVERIFY(DeletePerson(70));
    QVERIFY(ids(SearchStatement("قزوين")).isEmpty());
    // Asks the full-text table to check itself, the 1 including a comparison with the rows it
    // indexes. A mismatch is an SQL error, so ExecSql would throw and fail the test.
    TLib::ExecSql("INSERT INTO PersonSearch (PersonSearch, rank) VALUES ('integrity-check', 1)");
  }

  void deletes() {
    TestDb db;
    fillPeople();
    // The invoice refers to customer 3, and that reference is what makes the delete below throw.
    TLib::ExecSql("INSERT INTO Factor (FactorId, PersonId, PersonFullName) VALUES (1, 3, 'مريم قزويني')");
    QVERIFY(DeletePerson(1));
    QCOMPARE(personCount(), 5);
    QVERIFY(!DeletePerson(1)); // gone already: nothing was deleted
    QVERIFY_THROWS_EXCEPTION(ZvError, DeletePerson(3)); // on an invoice: refused
    QCOMPARE(personCount(), 5);
    QCOMPARE(ids(SearchStatement("قزوين")), QList<qint64>{3}); // index untouched too
    // The refused delete must not leave its transaction open, or later writes would end up inside
    // it.
    QVERIFY(!TestDb::transactionOpen());
  }

  void search() {
    TestDb db;
    fillPeople();
    // The underscore sorts before b, so a_b\c comes ahead of ab%c.
    QCOMPARE(column(SearchOpeningStatement(), "PersonFullName").first().toString(), QStringLiteral("a_b\\c"));
    const QVariantList opening = column(SearchOpeningStatement(), "PersonFullName");
    // Comparing by code point is enough here, since the names' first letters fall in the same
    // order by code and by alphabet.
    for (int i = 1; i < opening.size(); ++i)
      QVERIFY(opening[i - 1].toString() <= opening[i].toString());
    // An empty needle returns everyone by number, unlike the opening statement, which sorts by
    // name.
    QCOMPARE(ids(SearchStatement("")), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(ids(SearchStatement("4567")), (QList<qint64>{1, 3})); // by national code
    QCOMPARE(ids(SearchStatement("5")), (QList<qint64>{1, 2, 3}));  // one digit: name or code
    QCOMPARE(ids(SearchStatement("%")), (QList<qint64>{2, 6}));
    QCOMPARE(ids(SearchStatement("قزوی")), QList<qint64>{3}); // typed Persian yeh
    auto row = TLib::RunQuery(SearchStatement("شركت").sql, SearchStatement("شركت").params);
    QCOMPARE(row->value("PersonGroupName").toString(),
             TLib::ScalarQuery("SELECT PersonGroupName FROM PersonGroup WHERE PersonGroupId = 2").toString());
    QCOMPARE(row->value("ActiveStr").toString(), QStringLiteral("فعال"));
    // Customer 5 again: the search shows the NULL state as inactive, whereas the list leaves it
    // empty.
    QCOMPARE(column(SearchStatement("a_b"), "ActiveStr").value(0).toString(), QStringLiteral("غیر فعال"));

    // A larger file: the search opens on the newest only, those by name.
    {
      Transaction batch;
      // The number in the name falls as the id rises (id 7 gets 993, id 57 gets 943), so taking
      // the newest and sorting by name are two different orders.
      for (int id = 7; id < 7 + PickerOpeningRows + 50; ++id)
        addPerson(id, 1, QStringLiteral("مشتري %1").arg(1000 - id), {}, {}, {});
      batch.commit();
    }
    const QList<qint64> newest = ids(SearchOpeningStatement());
    QCOMPARE(newest.size(), PickerOpeningRows);
    // Ids now end at PickerOpeningRows + 56, so the newest PickerOpeningRows of them start at 57.
    // The six from fillPeople and the first fifty added are left out.
    QCOMPARE(*std::min_element(newest.begin(), newest.end()), qint64(7 + 50));
    const QVariantList names = column(SearchOpeningStatement(), "PersonFullName");
    for (int i = 1; i < names.size(); ++i)
      QVERIFY(names[i - 1].toString() <= names[i].toString());
  }

  void nationalIdChecks_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty passes") << 1 << "" << true;
    // Weighted 10 down to 2, the first nine digits add up to 112, which leaves 2 when divided by
    // 11; 11 - 2 gives the last digit, 9.
    QTest::newRow("natural, check digit right") << 1 << "0012345679" << true;
    QTest::newRow("natural, check digit wrong") << 1 << "0012345678" << false;
    // The arithmetic alone would accept this one: the sum is 54, the remainder 10, and 11 - 10 is
    // the last digit 1. It takes a separate rule to refuse repeated digits.
    QTest::newRow("natural, repeated digit") << 1 << "1111111111" << false;
    QTest::newRow("legal, serial all zero") << 2 << "10100000005" << false;
    QTest::newRow("legal, known good") << 2 << "10380284790" << true;
    QTest::newRow("legal, check digit wrong") << 2 << "10380284791" << false;
    QTest::newRow("legal, ten digits") << 2 << "1038028479" << false;
    QTest::newRow("legal, twelve digits") << 2 << "103802847901" << false;
    // The weighted sum is 901, which leaves 10 when divided by 11. That is no single digit, so the
    // check digit is 0.
    QTest::newRow("legal, remainder 10 counts as 0") << 2 << "10862001300" << true;
    QTest::newRow("legal, a natural code is no id") << 2 << "0012345679" << false;
  }

  void nationalIdChecks() {
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(NationalCodeLooksValid(kind, code), valid);
  }
};

// Needs no window or display, so it runs with the core application alone.
QTEST_GUILESS_MAIN(TestCustomers)
#include "tst_customers.moc"
