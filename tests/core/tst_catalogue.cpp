// The catalogue's statements and rules: keys, round trips of the three records,
// deletes refused by the database, the goods search and the editor conversions.
#include "catalogue/core/catalogue_store.h"
#include "catalogue/core/optionlookup.h"
#include "common/records.h"
#include "common/zverror.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <algorithm>

using namespace Catalogue;

namespace {

// The table name is joined into the SQL because a bound parameter can only stand for a value, so
// pass table names only.
int count(const QString &table) {
  return TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Runs a list statement and gives one column of every row.
QVariantList column(const Statement &statement, const QString &field) {
  // Rows are kept in the order the statement returns them, so callers check the sorting along with
  // the content.
  QSqlQuery query = TLib::PrepareAndRun(statement.sql, statement.params);
  QVariantList values;
  while (query.next())
    values << query.value(field);
  return values;
}

// Two groups, three goods, four options; option 4 has no goods and no unit.
void fillCatalogue() {
  // Parents go in before children, since the references refuse a row whose parent is absent. Group
  // 7 is inserted before group 3 so that a list sorted by key differs from one in insertion order.
  TLib::ExecSql(
      "INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (7, 'لوازم خانگي'), (3, 'خدمات فني')");
  TLib::ExecSql("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES "
                "(10, 7, 'يخچال ساید بای ساید'), (11, 7, 'اجاق گاز'), (12, 3, 'تعمير يخچال')");
  // Option 2 is the inactive one, option 3 is a service with no stock, and goods 11 gets no option
  // at all. Several tests below depend on these gaps, so a new row here can change their expected
  // lists.
  TLib::ExecSql(
      "INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, Price, Number, KalaOrKhadamat, "
      "VahedId, Active) VALUES "
      "(1, 'سفيد', 10, 125000000, 4, 1, 1627, 1), (2, 'مشكي', 10, 130000000, 0, 1, 1627, 0), "
      "(3, 'در محل', 12, 2500000, NULL, 0, 1627, 1), (4, 'بي نام', NULL, 5, NULL, 1, NULL, 1)");
}

} // namespace

// Tests that use the database open their own TestDb first. Keys therefore start from 1 again, and
// a data-driven test can insert the same fixed keys for every row of its table.
class TestCatalogue : public QObject {
  Q_OBJECT

private slots:
  void keysFollowTheLargestExisting() {
    TestDb db;
    QCOMPARE(InsertGroup("اول"), qint64(1));
    // A key far above the last one shows the rule: the next key is the largest plus one, 41, and
    // the gap from 2 to 39 is not filled.
    TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (40, 'x')");
    QCOMPARE(InsertGroup("دوم"), qint64(41));
    // Keys are counted per table, so the first goods gets 1 although the groups have reached 41.
    QCOMPARE(InsertKala(41, "a"), qint64(1));
    QCOMPARE(InsertKala(1, "b"), qint64(2));
    KalaOptionRecord option;
    option.KalaOptionId = 999; // ignored: new records take the next key
    option.KalaId = 2;
    QCOMPARE(InsertOption(option), qint64(1));
    // The same record is stored twice. Had its own key 999 been used, the first result would be
    // 999 instead of 1.
    QCOMPARE(InsertOption(option), qint64(2));
    QCOMPARE(LoadGroup(41)->KalaGroupName, QStringLiteral("دوم"));
    QCOMPARE(LoadKala(2)->KalaGroupId, qint64(1));
  }

  void recordsRoundTrip() {
    TestDb db;
    const qint64 group = InsertGroup("گروه");
    // The second group exists so that UpdateKala can move the goods to another parent as well as
    // rename it.
    const qint64 other = InsertGroup("گروه ديگر");
    const qint64 kala = InsertKala(group, "كالا يك");
    UpdateGroup({group, "گروه تازه"});
    UpdateKala({kala, other, "كالا دو"});
    QCOMPARE(LoadGroup(group)->KalaGroupName, QStringLiteral("گروه تازه"));
    QCOMPARE(LoadKala(kala)->KalaGroupId, other);
    QCOMPARE(LoadKala(kala)->KalaName, QStringLiteral("كالا دو"));
    // Loading an unknown key gives an empty optional and does not throw, unlike updating one.
    QVERIFY(!LoadGroup(99));
    QVERIFY(!LoadKala(99));
    QVERIFY(!LoadOption(99));

    KalaOptionRecord goods;
    goods.KalaOptionName = "سفيد";
    goods.KalaId = kala;
    goods.KalaOptionCode = "A-12";
    goods.Price = 9000000000000000000LL; // beyond 32 bits, stored exactly
    goods.Details = "توضيح";
    goods.Number = 12;
    goods.BarCode = "6260000000001";
    goods.TaxCode = "2000000000001";
    goods.KalaOrKhadamat = true;
    goods.VahedId = DefaultVahedId;
    goods.Active = false;
    const qint64 id = InsertOption(goods);
    std::optional<KalaOptionRecord> read = LoadOption(id);
    QVERIFY(read);
    QCOMPARE(read->KalaOptionName, goods.KalaOptionName);
    QCOMPARE(read->KalaId, goods.KalaId);
    QCOMPARE(read->KalaOptionCode, goods.KalaOptionCode);
    QCOMPARE(read->Price, goods.Price);
    QCOMPARE(read->Details, goods.Details);
    QCOMPARE(read->Number, goods.Number);
    QCOMPARE(read->BarCode, goods.BarCode);
    QCOMPARE(read->TaxCode, goods.TaxCode);
    QCOMPARE(read->KalaOrKhadamat, std::optional<bool>(true));
    QCOMPARE(read->VahedId, std::optional<qint64>(1627));
    QCOMPARE(read->Active, std::optional<bool>(false));
    // Reads the column types back from the engine itself, because a price or flag stored as text
    // could still convert correctly on loading. The two engines have different functions and type
    // names for this, hence the two branches; both need Active to be a number.
    if (TestDb::serverEngine())
      QCOMPARE(TLib::ScalarQuery("SELECT pg_typeof(Price)::text || pg_typeof(Active)::text FROM KalaOption").toString(),
               QStringLiteral("bigintsmallint"));
    else
      QCOMPARE(TLib::ScalarQuery("SELECT typeof(Price) || typeof(Active) FROM KalaOption").toString(),
               QStringLiteral("integerinteger"));

    // Turned into a service: the stock is stored empty.
    read->KalaOrKhadamat = false;
    read->Number.reset();
    UpdateOption(*read);
    // Read with plain SQL, past LoadOption, to show that the column holds NULL and not 0.
    QVERIFY(TLib::ScalarQuery("SELECT Number FROM KalaOption WHERE KalaOptionId = ?", {id}).isNull());
    QCOMPARE(LoadOption(id)->KalaOrKhadamat, std::optional<bool>(false));
  }

  // An option on invoice lines keeps its goods-or-service flag, so the stock its
  // invoices moved is given back by the same rule when they change or go.
  void aUsedOptionKeepsItsKind() {
    // The sale takes 4 of the 10 pens. If the option could then become a service, deleting the
    // sale might no longer return those 4, so the test follows the stock through the refused
    // change and the delete.
    TestDb db;
    InvoiceFixture::fillShop();
    Invoices::Invoice sale = Invoices::NewInvoice(Invoices::Sale);
    Invoices::LineEntry line;
    line.kalaOptionId = InvoiceFixture::Pen;
    line.kalaOptionName = QStringLiteral("خودكار");
    line.quantity = QStringLiteral("4");
    line.price = QStringLiteral("33,333");
    QVERIFY(Invoices::EnterLine(sale, line).ok);
    QVERIFY(Invoices::SaveInvoice(sale).saved); // Pen 10 -> 6

    KalaOptionRecord pen = *LoadOption(InvoiceFixture::Pen);
    pen.KalaOrKhadamat = false;
    pen.Number.reset();
    // The refusal comes back as a result value, not as an exception, so callers have to look at
    // what UpdateOption returns.
    QCOMPARE(UpdateOption(pen), OptionUpdate::KindInUse);
    QCOMPARE(LoadOption(InvoiceFixture::Pen)->KalaOrKhadamat, std::optional<bool>(true));
    // The refused record also had its stock emptied. A stock still at 6 shows that the whole
    // update was dropped, not just the flag.
    QCOMPARE(InvoiceFixture::stockOf(InvoiceFixture::Pen), qint64(6));
    // Everything else of a used option still changes.
    pen = *LoadOption(InvoiceFixture::Pen);
    // The option was loaded again, so the refused flag and the emptied stock are gone and the
    // price is the only difference.
    pen.Price = 40000;
    QCOMPARE(UpdateOption(pen), OptionUpdate::Stored);
    QCOMPARE(LoadOption(InvoiceFixture::Pen)->Price, qint64(40000));
    // Unused options switch freely.
    KalaOptionRecord cable = *LoadOption(InvoiceFixture::Cable);
    cable.KalaOrKhadamat = false;
    cable.Number.reset();
    QCOMPARE(UpdateOption(cable), OptionUpdate::Stored);
    QCOMPARE(LoadOption(InvoiceFixture::Cable)->KalaOrKhadamat, std::optional<bool>(false));

    // The sale's delete gives back exactly what it took.
    QVERIFY(Invoices::DeleteInvoice(sale.header.FactorId));
    // 6 left plus the 4 sold makes 10 again.
    QCOMPARE(InvoiceFixture::stockOf(InvoiceFixture::Pen), qint64(10));
    // With no line left the option may become a service.
    pen = *LoadOption(InvoiceFixture::Pen);
    pen.KalaOrKhadamat = false;
    QCOMPARE(UpdateOption(pen), OptionUpdate::Stored);
  }

  void updatingAGoneRecordFails() {
    TestDb db;
    // The database has no such rows, so each UPDATE would match nothing. That has to surface as an
    // error, or an edit to a record deleted meanwhile would seem to be saved.
    QVERIFY_THROWS_EXCEPTION(ZvError, UpdateGroup({5, "x"}));
    QVERIFY_THROWS_EXCEPTION(ZvError, UpdateKala({5, 1, "x"}));
    KalaOptionRecord option;
    option.KalaOptionId = 5;
    QVERIFY_THROWS_EXCEPTION(ZvError, UpdateOption(option));
  }

  void aStorageErrorWritesNothing() {
    TestDb db;
    const qint64 group = InsertGroup("g");
    const qint64 kala = InsertKala(group, "k");
    // The trigger makes the engine itself reject the insert, so the error travels the same way as
    // a real storage failure, and its text must reach the message.
    AddFailingTrigger("FailOption", "INSERT", "KalaOption", {}, "disk is full");
    KalaOptionRecord option;
    option.KalaId = kala;
    try {
      InsertOption(option);
      // Reached only when the insert went through without throwing.
      QFAIL("stored");
    } catch (const ZvError &error) {
      QCOMPARE(error.className(), QStringLiteral("EDatabaseError"));
      QVERIFY(error.message().contains("disk is full"));
    }
    QCOMPARE(count("KalaOption"), 0);
    // The failed insert left no open transaction behind.
    DropFailingTrigger("FailOption", "KalaOption");
    // The trigger has to be dropped first. Key 1 shows that the failed insert used up no key.
    QCOMPARE(InsertOption(option), qint64(1));
    // A goods row whose group does not exist is refused by the reference.
    QVERIFY_THROWS_EXCEPTION(ZvError, InsertKala(77, "orphan"));
    // Only the goods stored at the start of the test remains.
    QCOMPARE(count("Kala"), 1);
  }

  void deletesAreDecidedByTheDatabase_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("refused");
    // The keys rely on fillCatalogue: group 7 holds goods 10 and 11, goods 10 has options 1 and 2,
    // and goods 11 has none. Group 9 and the invoice line on option 1 are added by the test
    // itself.
    QTest::newRow("group with goods") << "KalaGroup" << 7 << true;
    QTest::newRow("empty group") << "KalaGroup" << 9 << false;
    QTest::newRow("goods with options") << "Kala" << 10 << true;
    QTest::newRow("goods without options") << "Kala" << 11 << false;
    QTest::newRow("option on an invoice line") << "KalaOption" << 1 << true;
    QTest::newRow("unused option") << "KalaOption" << 2 << false;
  }
  void deletesAreDecidedByTheDatabase() {
    QFETCH(QString, table);
    QFETCH(int, key);
    QFETCH(bool, refused);
    TestDb db;
    fillCatalogue();
    TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (9, 'خالي')");
    TLib::ExecSql(
        "INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorNo) VALUES (1, 1, 2, 1)");
    TLib::ExecSql(
        "INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId) VALUES (1, 1, 1, 1)");
    // Counted after all the inserts, so that the delete is the only thing that can change it.
    const int before = count(table);
    bool threw = false;
    try {
      if (table == "KalaGroup")
        DeleteGroup(key);
      else if (table == "Kala")
        DeleteKala(key);
      else
        DeleteOption(key);
    } catch (const ZvError &) {
      threw = true;
    }
    QCOMPARE(threw, refused);
    // A refused delete must leave every row, and an accepted one removes exactly one. For groups,
    // 3 rows stay 3 for key 7 and become 2 for key 9.
    QCOMPARE(count(table), refused ? before : before - 1);
  }

  void listStatements() {
    TestDb db;
    fillCatalogue();
    // Groups in table order (by key), goods of one group only.
    QCOMPARE(column(GroupsStatement(), "KalaGroupName"), (QVariantList{"خدمات فني", "لوازم خانگي"}));
    QCOMPARE(column(KalasOfGroupStatement(7), "KalaId"), (QVariantList{10, 11}));
    QVERIFY(column(KalasOfGroupStatement(99), "KalaId").isEmpty());
    // Option 2 is inactive and is still listed, so this statement does not filter on Active.
    QCOMPARE(column(OptionsOfKalaStatement(10), "KalaOptionId"), (QVariantList{1, 2}));
    QCOMPARE(column(OptionsOfKalaStatement(10), "VahedName").value(0).toString(), QStringLiteral("عدد"));
    // An option whose unit row is missing still shows, with an empty unit.
    TLib::ExecSql("UPDATE KalaOption SET KalaId = 11 WHERE KalaOptionId = 4");
    const QVariantList units = column(OptionsOfKalaStatement(11), "VahedName");
    // Goods 11 had no option before the update, so the single row is option 4. A join that
    // required a unit would lose it.
    QCOMPARE(units.size(), 1);
    QVERIFY(units[0].isNull());
  }

  void choiceLists() {
    TestDb db;
    fillCatalogue();
    // Reduces a list to its keys, which checks both the choice of entries and their order.
    auto ids = [](const QVector<Item> &list) {
      QList<qint64> r;
      for (const Item &i : list)
        r << i.id;
      return r;
    };
    QCOMPARE(ids(Groups()), (QList<qint64>{3, 7}));
    QCOMPARE(ids(KalasByName()), (QList<qint64>{11, 12, 10})); // اجاق، تعمير، يخچال
    QCOMPARE(ids(KalasOfGroup(3)), (QList<qint64>{12}));
    QCOMPARE(GroupOfKala(12), std::optional<qint64>(3));
    QVERIFY(!GroupOfKala(99));
    const QVector<Item> units = Units();
    // Checked first because an empty list would pass the sorting check below.
    QVERIFY(!units.isEmpty());
    QVERIFY(
        std::is_sorted(units.begin(), units.end(), [](const Item &a, const Item &b) { return a.id < b.id; }));
    // The unit that new options get by default has to be among the choices.
    QVERIFY(std::any_of(units.begin(), units.end(), [](const Item &u) { return u.id == DefaultVahedId; }));
  }

  void search_data() {
    // Expected keys are in display order. Names match on any part, while codes and barcodes must
    // match as a whole.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariantList>("optionIds");
    QTest::newRow("middle of the word") << "چال" << QVariantList{3, 1, 2};
    // Goods 11 does match the name, but the search lists options and it has none.
    QTest::newRow("one goods") << "اجاق" << QVariantList{};
    QTest::newRow("empty box: every option with goods") << "" << QVariantList{3, 1, 2};
    QTest::newRow("quote is plain text") << "'" << QVariantList{};
    // Taken as a wildcard, this would match every name. The next row checks the same for the
    // single-character wildcard.
    QTest::newRow("percent is plain text") << "%" << QVariantList{};
    QTest::newRow("underscore is plain text") << "_" << QVariantList{};
    QTest::newRow("injection attempt") << "x' OR '1'='1" << QVariantList{};
    QTest::newRow("a code") << "R-12" << QVariantList{3};
    // The blanks are trimmed and the digits turned into Latin ones before the barcode is compared.
    QTest::newRow("a barcode in Persian digits, with blanks") << " ۵۹۰۱۲۳۴۱۲۳۴۵۷ " << QVariantList{1};
    QTest::newRow("an option without goods by its code") << "777" << QVariantList{4};
    QTest::newRow("part of a code finds nothing") << "R-1" << QVariantList{};
    // Option 2 has this word as its code and also belongs to goods with the word in their name. It
    // moves to the front and is not listed a second time; 3 and 1 follow in the usual order.
    QTest::newRow("the option whose code it is first, then the names") << "يخچال" << QVariantList{2, 3, 1};
  }
  void search() {
    QFETCH(QString, typed);
    QFETCH(QVariantList, optionIds);
    TestDb db;
    fillCatalogue();
    // Codes and barcodes; the empty ones must not make an empty box list option 4.
    TLib::ExecSql("UPDATE KalaOption SET KalaOptionCode = 'R-12' WHERE KalaOptionId = 3");
    TLib::ExecSql("UPDATE KalaOption SET BarCode = '5901234123457' WHERE KalaOptionId = 1");
    // This code repeats a goods name on purpose, for the row that matches by both. The empty
    // barcodes here and on option 4 stand beside the NULL ones, so both kinds of missing barcode
    // are covered.
    TLib::ExecSql("UPDATE KalaOption SET KalaOptionCode = 'يخچال', BarCode = '' WHERE KalaOptionId = 2");
    TLib::ExecSql("UPDATE KalaOption SET KalaOptionCode = '777', BarCode = '' WHERE KalaOptionId = 4");
    // Ordered by group, then goods name: group 3 (تعمير) before group 7.
    QCOMPARE(column(SearchStatement(typed), "KalaOptionId"), optionIds);
  }

  void searchColumnsAndOpeningList() {
    TestDb db;
    fillCatalogue();
    // The name contains both wildcard characters, so typing them must find this goods and nothing
    // else.
    TLib::ExecSql("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (13, 3, '100%_کارکرد')");
    TLib::ExecSql("INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId) VALUES (5, 'الف', 13)");
    QCOMPARE(column(SearchStatement("%_"), "KalaOptionId"), (QVariantList{5}));
    // The opening list has every option, the one without goods too, by group then option name.
    QCOMPARE(column(SearchStatement(), "KalaOptionId"), (QVariantList{4, 5, 3, 1, 2}));
    QSqlQuery query = TLib::PrepareAndRun(SearchStatement().sql);
    // Two steps reach the second row, option 5. The first row is the option without goods, whose
    // goods and group names would be empty in the checks at the end.
    QVERIFY(query.next() && query.next());
    for (const char *field :
         {"KalaOptionId", "KalaId", "KalaOptionName", "Price", "KalaGroupName", "KalaName", "KalaOptionCode"})
      QVERIFY2(query.record().indexOf(field) >= 0, field);
    // Typed or not, the list has the same columns.
    const QSqlRecord filtered =
        TLib::PrepareAndRun(SearchStatement("x").sql, SearchStatement("x").params).record();
    // Compared by count and then by position, so a view that addresses columns by index works with
    // either list.
    QCOMPARE(filtered.count(), query.record().count());
    for (int i = 0; i < filtered.count(); ++i)
      QCOMPARE(filtered.fieldName(i), query.record().fieldName(i));
    QCOMPARE(query.value("KalaGroupName").toString(), QStringLiteral("خدمات فني"));
    QCOMPARE(query.value("KalaName").toString(), QStringLiteral("100%_کارکرد"));
  }

  // What a scanner or a typed code finds: one option or none, never a guess.
  void findByCode_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("optionId"); // 0: none
    QTest::newRow("barcode") << "5901234123457" << qint64(1);
    QTest::newRow("code") << "R-12" << qint64(3);
    QTest::newRow("Persian digits and blanks") << "  ۵۹۰۱۲۳۴۱۲۳۴۵۷\t" << qint64(1);
    // This text is the barcode of option 2 and the code of option 7. Barcodes are tried first, so
    // 2 is found.
    QTest::newRow("a barcode beats another option's code") << "6261234567897" << qint64(2);
    QTest::newRow("a code two options share") << "DUP" << qint64(0);
    // Options 5 and 6 share this barcode while option 2 alone has it as its code. The unclear
    // barcode ends the search with no result instead of returning 2.
    QTest::newRow("a barcode two options share does not fall to the codes") << "111" << qint64(0);
    QTest::newRow("option without goods") << "777" << qint64(4);
    QTest::newRow("unknown") << "999" << qint64(0);
    QTest::newRow("empty") << "   " << qint64(0);
    QTest::newRow("a name is no code") << "سفيد" << qint64(0);
  }
  void findByCode() {
    QFETCH(QString, typed);
    QFETCH(qint64, optionId);
    TestDb db;
    fillCatalogue();
    // Options 5 and 6 share both code and barcode, which sets up the unclear cases; option 7 holds
    // as a code what option 2 gets as a barcode.
    TLib::ExecSql("INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, KalaOptionCode, BarCode, Price) "
                  "VALUES (5, 'الف', 11, 'DUP', '111', 7), (6, 'ب', 11, 'DUP', '111', 8), "
                  "(7, 'ج', 11, '6261234567897', NULL, 9)");
    TLib::ExecSql("UPDATE KalaOption SET BarCode = '5901234123457' WHERE KalaOptionId = 1");
    TLib::ExecSql("UPDATE KalaOption SET BarCode = '6261234567897', KalaOptionCode = '111' WHERE KalaOptionId = 2");
    TLib::ExecSql("UPDATE KalaOption SET KalaOptionCode = 'R-12' WHERE KalaOptionId = 3");
    TLib::ExecSql("UPDATE KalaOption SET KalaOptionCode = '777' WHERE KalaOptionId = 4");
    const std::optional<TLib::OptionMatch> found = TLib::FindOptionByCode(typed);
    // No option has key 0, so 0 can stand for an empty result in the table.
    QCOMPARE(found ? found->KalaOptionId : 0, optionId);
    if (optionId == 1) {
      QCOMPARE(found->KalaId, std::optional<qint64>(10));
      QCOMPARE(found->KalaName, QStringLiteral("يخچال ساید بای ساید"));
      QCOMPARE(found->KalaOptionName, QStringLiteral("سفيد"));
      QCOMPARE(found->Price, qint64(125000000));
    }
    if (optionId == 4)
      QVERIFY(!found->KalaId);
  }

  void barcodeCheck_data() {
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("ean13");
    QTest::addColumn<bool>("acceptable");
    // The first twelve digits, weighted 1 and 3 in turn, add up to 83; 7 more reaches the next
    // multiple of ten, so the last digit must be 7.
    QTest::newRow("valid EAN-13") << "5901234123457" << true << true;
    QTest::newRow("valid, check digit 7 after a 6") << "6261234567897" << true << true;
    QTest::newRow("check digit off by one") << "5901234123458" << false << false;
    // Swapping the 2 and the 3 lowers the weighted sum from 83 to 81, which would need a 9 at the
    // end.
    QTest::newRow("two digits swapped") << "5901234132457" << false << false;
    // CheckEan13 takes Latin digits only, while BarcodeAcceptable converts them first. The next
    // row proves it, since a wrong check digit is refused in Persian digits too.
    QTest::newRow("Persian digits") << "۵۹۰۱۲۳۴۱۲۳۴۵۷" << false << true;
    QTest::newRow("Persian digits, wrong check") << "۵۹۰۱۲۳۴۱۲۳۴۵۸" << false << false;
    // Only thirteen digits are held to the check digit; other lengths and texts with letters are
    // accepted as they are.
    QTest::newRow("twelve digits: not an EAN-13") << "590123412345" << false << true;
    QTest::newRow("letters: another symbology") << "ABC-1234567890" << false << true;
    QTest::newRow("empty") << "" << false << true;
  }
  void barcodeCheck() {
    QFETCH(QString, barcode);
    QFETCH(bool, ean13);
    QFETCH(bool, acceptable);
    QCOMPARE(TLib::CheckEan13(barcode), ean13);
    QCOMPARE(TLib::BarcodeAcceptable(barcode), acceptable);
  }

  void shownTexts_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("state");
    QTest::newRow("1") << QVariant(1) << "کالا"
                       << "فعال";
    QTest::newRow("0") << QVariant(0) << "خدمات"
                       << "غیر فعال";
    // The flags may arrive as numbers or as the words True and False, and both forms must read the
    // same. Null counts as 0.
    QTest::newRow("True") << QVariant("True") << "کالا"
                          << "فعال";
    QTest::newRow("False") << QVariant("False") << "خدمات"
                           << "غیر فعال";
    QTest::newRow("null") << QVariant() << "خدمات"
                          << "غیر فعال";
  }
  void shownTexts() {
    QFETCH(QVariant, stored);
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QCOMPARE(KalaOrKhadamatStr(stored), kind);
    QCOMPARE(ActiveStr(stored), state);
  }

  void editorTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");
    QTest::newRow("grouped") << "125,000,000" << true << qint64(125000000);
    QTest::newRow("outer blanks") << " 1,250 " << true << qint64(1250);
    QTest::newRow("Arabic group sign") << QString::fromUtf8("1٬000") << true << qint64(1000);
    // This is the top of the 64-bit range. The next row is one higher and has to fail rather than
    // wrap to a negative price.
    QTest::newRow("largest") << "9,223,372,036,854,775,807" << true << qint64(9223372036854775807LL);
    QTest::newRow("too large") << "9,223,372,036,854,775,808" << false << qint64(0);
    // An empty price is an error, whereas an empty stock means no value.
    QTest::newRow("no digits") << "" << false << qint64(0);
  }
  void editorTexts() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    if (valid) {
      QCOMPARE(PriceFromText(text), value);
    } else {
      try {
        PriceFromText(text);
        QFAIL("converted");
      } catch (const ZvError &error) {
        // The class name separates a failed conversion from other errors of the same exception
        // type.
        QCOMPARE(error.className(), QStringLiteral("EConvertError"));
      }
    }
  }

  void stockAndKeys() {
    QVERIFY(!StockFromText(""));
    QVERIFY(!StockFromText("  "));
    // A typed 0 is a real stock of zero and must stay distinct from an empty box.
    QCOMPARE(StockFromText("0"), std::optional<qint64>(0));
    QCOMPARE(StockFromText("12"), std::optional<qint64>(12));
    // A number too large for 64 bits throws; returning an empty value would store it as no stock.
    QVERIFY_THROWS_EXCEPTION(ZvError, StockFromText("99999999999999999999"));
    QCOMPARE(KeyFromText("1627"), std::optional<qint64>(1627));
    QVERIFY(!KeyFromText(""));
    // Text that is not a number gives no key and does not throw, unlike the price conversion.
    QVERIFY(!KeyFromText("x"));
  }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
