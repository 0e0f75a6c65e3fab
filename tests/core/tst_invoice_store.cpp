// The invoice's writes: the save's refusals, numbering per (kind, official)
// pair, entering lines against stock, and a sequence of saves, line changes,
// kind changes, deletes and conversions with stock and totals checked after
// every step.
#include "common/appvalues.h"
#include "common/records.h"
#include "common/settings.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "invoices/core/invoice_store.h"

#include <QtTest>

using namespace Invoices;
using namespace InvoiceFixture;

namespace {

LineEntry entry(qint64 option, const QString &quantity, const QString &price, const QString &discount = QString(),
                DiscountUnit unit = DiscountUnit::Rial) {
  LineEntry e;
  e.kalaOptionId = option;
  e.kalaOptionName = QStringLiteral("كالا %1").arg(option);
  e.details = QStringLiteral("شرح");
  e.quantity = quantity;
  e.price = price;
  e.discount = discount;
  e.discountUnit = unit;
  return e;
}

// Enters a line that must be accepted.
int add(Invoice &invoice, qint64 option, const QString &quantity, const QString &price,
        const QString &discount = QString(), DiscountUnit unit = DiscountUnit::Rial, int replace = -1) {
  const LineResult r = EnterLine(invoice, entry(option, quantity, price, discount, unit), replace);
  if (!r.ok)
    qFatal("line refused: %s", qPrintable(r.message));
  return r.index;
}

void save(Invoice &invoice) {
  const SaveResult r = SaveInvoice(invoice);
  if (!r.saved)
    qFatal("save refused: %s", qPrintable(r.message));
}

int count(const char *sql, const QVariantList &params = {}) { return TLib::ScalarQuery(sql, params).toInt(); }


} // namespace

class TestInvoiceStore : public QObject {
  Q_OBJECT

private slots:
  void init() { TodayDate = QStringLiteral("1404/05/01"); }

  // A goods option's own VAT rate (0 = exempt) decides its lines' tax instead
  // of TaxValue, and the rate taken is kept on the line.
  void optionRateDecidesLineTax() {
    TestDb db;
    fillShop();
    TLib::ExecSql("UPDATE KalaOption SET TaxRate = '0' WHERE KalaOptionId = ?", {Book});
    TLib::ExecSql("UPDATE KalaOption SET TaxRate = '9.5' WHERE KalaOptionId = ?", {Delivery});
    Invoice invoice = NewInvoice(Sale);
    QString message;
    QVERIFY(SetOfficial(invoice, true, &message));
    add(invoice, Book, "1", "250000");
    add(invoice, Delivery, "2", "90000");
    add(invoice, Pen, "1", "1000");
    auto taxes = [&invoice] {
      QStringList out;
      for (const InvoiceLine &line : invoice.lines)
        out << QStringLiteral("%1@%2").arg(line.Tax).arg(line.TaxRate);
      return out;
    };
    QCOMPARE(taxes(), (QStringList{"0@0", "17100@9.5", "100@10"}));
    save(invoice);
    QCOMPARE(TLib::ScalarQuery("SELECT group_concat(TaxRate, ' ') FROM (SELECT TaxRate FROM FactorDetails ORDER BY Row) AS l")
                 .toString(),
             QStringLiteral("0 9.5 10"));
    invoice = *LoadInvoice(invoice.header.FactorId);
    QCOMPARE(taxes(), (QStringList{"0@0", "17100@9.5", "100@10"}));

    // Unofficial: no tax and no rate; official again: each line at its option's rate now.
    QVERIFY(SetOfficial(invoice, false, &message));
    QCOMPARE(taxes(), (QStringList{"0@", "0@", "0@"}));
    QVERIFY(TLib::WriteSetting("TaxValue", "9"));
    QVERIFY(SetOfficial(invoice, true, &message));
    QCOMPARE(taxes(), (QStringList{"0@0", "17100@9.5", "90@9"}));

    // A rate that is not a number refuses the line and the switch, with the option's message.
    TLib::ExecSql("UPDATE KalaOption SET TaxRate = '9%' WHERE KalaOptionId = ?", {Cable});
    const LineResult r = EnterLine(invoice, entry(Cable, "1", "100"));
    QVERIFY(!r.ok);
    QCOMPARE(r.message, Msg::BadOptionTaxRate);
    QVERIFY(SetOfficial(invoice, false, &message));
    add(invoice, Cable, "1", "100");
    QVERIFY(!SetOfficial(invoice, true, &message));
    QCOMPARE(message, Msg::BadOptionTaxRate);
  }

  void saveRefusals() {
    TestDb db;
    fillShop();
    Invoice empty = NewInvoice(Sale);
    SaveResult r = SaveInvoice(empty);
    QVERIFY(!r.saved);
    QCOMPARE(r.kind, MessageKind::Information);
    QCOMPARE(r.message, Msg::NoLines);

    // A line changed behind the entry (gross no longer price x quantity) is refused whole.
    Invoice tampered = NewInvoice(Sale);
    add(tampered, Pen, "2", "1000");
    tampered.lines[0].SumPrice = 1;
    r = SaveInvoice(tampered);
    QVERIFY(!r.saved);
    QCOMPARE(r.kind, MessageKind::Error);

    // A number typed by hand that the pair already holds: refused for new and edited invoices.
    Invoice first = NewInvoice(Sale);
    add(first, Repair, "1", "500,000");
    save(first);
    Invoice second = NewInvoice(Sale);
    add(second, Repair, "1", "500,000");
    second.header.FactorNo = first.header.FactorNo;
    second.header.FactorNoTyped = true;
    r = SaveInvoice(second);
    QVERIFY(!r.saved);
    QCOMPARE(r.message, Msg::DuplicateNumber);
    second.header.FactorNoTyped = false;
    save(second);
    QCOMPARE(second.header.FactorNo, first.header.FactorNo + 1);
    Invoice edited = *LoadInvoice(second.header.FactorId);
    edited.header.FactorNo = first.header.FactorNo;
    edited.header.FactorNoTyped = true;
    QCOMPARE(SaveInvoice(edited).message, Msg::DuplicateNumber);
    // The same number in another pair is no duplicate.
    QVERIFY(SetOfficial(edited, true, nullptr));
    edited.header.FactorNo = first.header.FactorNo;
    edited.header.FactorNoTyped = true;
    save(edited);
    QCOMPARE(count("SELECT COUNT(*) FROM Factor"), 2);

    // Nothing of a refused save is written.
    QCOMPARE(count("SELECT COUNT(*) FROM FactorDetails"), 2);
    QCOMPARE(stockOf(Pen), qint64(10));
  }

  void numberingPerPair() {
    TestDb db;
    fillShop();
    auto saved = [](int kind, bool official) {
      Invoice inv = NewInvoice(kind);
      if (!SetOfficial(inv, official, nullptr))
        qFatal("official refused");
      add(inv, Repair, "1", "1000");
      save(inv);
      return inv;
    };
    QCOMPARE(saved(Sale, true).header.FactorNo, qint64(1));
    QCOMPARE(saved(Sale, false).header.FactorNo, qint64(1));
    for (int i = 0; i < 5; ++i)
      saved(Purchase, true);
    QCOMPARE(NextFactorNo(Purchase, Official), qint64(6));
    QCOMPARE(saved(Purchase, true).header.FactorNo, qint64(6));
    QCOMPARE(saved(Sale, true).header.FactorNo, qint64(2));

    // Kind and official flag draw the shown number again; a typed number stays.
    Invoice inv = NewInvoice(Sale);
    QCOMPARE(inv.header.FactorNo, qint64(2)); // unofficial sale
    SetKind(inv, ProForma);
    QCOMPARE(inv.header.FactorNo, qint64(1));
    SetOfficial(inv, true, nullptr);
    QCOMPARE(inv.header.FactorNo, qint64(1));
    SetKind(inv, Purchase);
    QCOMPARE(inv.header.FactorNo, qint64(7));
    inv.header.FactorNo = 70;
    inv.header.FactorNoTyped = true;
    SetKind(inv, Sale);
    QCOMPARE(inv.header.FactorNo, qint64(70));
    inv.header.FactorNoTyped = false;
    SetKind(inv, Purchase);
    QCOMPARE(inv.header.FactorNo, qint64(7));

    // The shown number was taken meanwhile (another window saved first): the next one, with a note.
    add(inv, Repair, "1", "1000");
    saved(Purchase, true); // takes 7
    const SaveResult r = SaveInvoice(inv);
    QVERIFY(r.saved);
    QCOMPARE(inv.header.FactorNo, qint64(8));
    QCOMPARE(r.kind, MessageKind::Information);
    QVERIFY(r.message.contains(QStringLiteral("8")));

    // A stored invoice keeps its number while its pair stays, and draws a new one when it changes.
    Invoice again = *LoadInvoice(inv.header.FactorId);
    add(again, Delivery, "1", "90,000");
    save(again);
    QCOMPARE(again.header.FactorNo, qint64(8));
    SetKind(again, Sale);
    save(again);
    QCOMPARE(again.header.FactorNo, qint64(3));
    QCOMPARE(count("SELECT COUNT(*) FROM Factor WHERE FactorTypeId = 1 AND FactorPrintTypeId = 1 AND FactorNo = 3"), 1);
  }

  void linesAgainstStock() {
    TestDb db;
    fillShop();
    Invoice sale = NewInvoice(Sale);
    // Equal to the stock is accepted, one more is refused; several lines of one option count together.
    QCOMPARE(EnterLine(sale, entry(Book, "6", "250,000")).message, Msg::NoStock);
    add(sale, Book, "3", "250,000");
    QCOMPARE(*AvailableStock(sale, Book), qint64(2));
    QCOMPARE(EnterLine(sale, entry(Book, "3", "250,000")).message, Msg::NoStock);
    add(sale, Book, "2", "250,000");
    // No stock figure, and services, are never refused.
    add(sale, Lamp, "1000", "1,200,000");
    add(sale, Repair, "99", "500,000");
    save(sale);
    QCOMPARE(stockOf(Book), qint64(0));
    QCOMPARE(stockOf(Lamp), qint64(-1000)); // NULL counts as 0
    QCOMPARE(stockOf(Repair), qint64(-999999)); // services keep no figure

    // Editing a line of the saved sale counts what the invoice already took.
    Invoice edit = *LoadInvoice(sale.header.FactorId);
    QCOMPARE(*AvailableStock(edit, Book, 0), qint64(3)); // 0 in stock + 5 taken - 2 on the other line
    add(edit, Book, "3", "250,000", QString(), DiscountUnit::Rial, 0);
    QCOMPARE(EnterLine(edit, entry(Book, "4", "250,000"), 0).message, Msg::NoStock);
    // A purchase is never refused.
    Invoice purchase = NewInvoice(Purchase);
    add(purchase, Book, "500", "200,000");

    // Entry texts: empty price, bad amounts and a bad TaxValue give messages, not errors.
    QCOMPARE(EnterLine(purchase, entry(Pen, "1", "")).message, Msg::PriceEmpty);
    QCOMPARE(EnterLine(purchase, entry(Pen, "1", "12x")).message, Msg::PriceInvalid);
    QCOMPARE(EnterLine(purchase, entry(Pen, "0", "1")).message, Msg::QuantityNotPositive);
    QCOMPARE(EnterLine(purchase, entry(Pen, "", "1")).message, Msg::QuantityNotPositive);
    QCOMPARE(EnterLine(purchase, entry(Pen, "1", "1", "-3")).message, Msg::DiscountInvalid);
    QCOMPARE(EnterLine(purchase, entry(0, "1", "1")).message, Msg::NoGoods);
    QCOMPARE(EnterLine(purchase, entry(777, "1", "1")).message, Msg::GoodsMissing);
    QVERIFY(SetOfficial(purchase, true, nullptr));
    TLib::WriteSetting("TaxValue", "ده");
    QCOMPARE(EnterLine(purchase, entry(Pen, "1", "1000")).message, Msg::BadTaxValue);
    QString message;
    QVERIFY(SetOfficial(purchase, false, &message));
    QVERIFY(!SetOfficial(purchase, true, &message));
    QCOMPARE(message, Msg::BadTaxValue);
    QVERIFY(!purchase.header.official());

    // Codes are cut to the line's width; the unit name comes along.
    TLib::WriteSetting("TaxValue", "9.5");
    const int i = add(purchase, Cable, "1", "12,500");
    QCOMPARE(purchase.lines[i].KalaOptionCode, QStringLiteral("C-6-LONGCO"));
    QVERIFY(!purchase.lines[i].VahedName.isEmpty());
    // Turning official re-prices every line at 9.5 %, half to even.
    QVERIFY(SetOfficial(purchase, true, nullptr));
    QCOMPARE(purchase.lines[i].Tax, qint64(1188)); // 1187.5 -> 1188
    QCOMPARE(purchase.lines[i].TotalPrice, qint64(13688));
  }

  // A scanner's code adds 1: a new line at the option's price, then the same line grows,
  // its discount kept, until the stock refuses and nothing changes.
  void oneMoreOfAnOption() {
    TestDb db;
    fillShop();
    Invoice sale = NewInvoice(Sale);
    add(sale, Pen, "1", "33,333");
    LineResult r = AddOneOfOption(sale, Book, QStringLiteral("كتاب"), QStringLiteral("جلد سخت"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.index, 1);
    QCOMPARE(sale.lines[1].Number, qint64(1));
    QCOMPARE(sale.lines[1].Price, qint64(250000));
    QCOMPARE(sale.lines[1].KalaOptionName, QStringLiteral("كتاب"));
    QCOMPARE(sale.lines[1].Details, QStringLiteral("كتاب جلد سخت"));
    QCOMPARE(sale.lines[1].KalaOptionCode, QStringLiteral("B-2"));
    // A price changed by hand and a discount stay on the line as it grows.
    add(sale, Book, "1", "240,000", "10,000", DiscountUnit::Rial, 1);
    for (qint64 n = 2; n <= 5; ++n) {
      r = AddOneOfOption(sale, Book, QStringLiteral("كتاب"), QStringLiteral("جلد سخت"));
      QVERIFY2(r.ok, qPrintable(r.message));
      QCOMPARE(r.index, 1);
      QCOMPARE(sale.lines.size(), 2);
      QCOMPARE(sale.lines[1].Number, n);
      QCOMPARE(sale.lines[1].Price, qint64(240000));
      QCOMPARE(sale.lines[1].Takhfif, qint64(10000));
      QCOMPARE(sale.lines[1].SumPrice, 240000 * n);
    }
    const Invoice before = sale;
    r = AddOneOfOption(sale, Book, QStringLiteral("كتاب"), QStringLiteral("جلد سخت")); // stock is 5
    QVERIFY(!r.ok);
    QCOMPARE(r.message, Msg::NoStock);
    QCOMPARE(sale.lines[1].Number, qint64(5));
    QCOMPARE(sale.lines.size(), before.lines.size());
    QCOMPARE(AddOneOfOption(sale, 777, QStringLiteral("x"), QString()).message, Msg::GoodsMissing);
    QCOMPARE(sale.lines.size(), 2);
  }

  // Each step through the core, then stock and header totals against the lines.
  void sequenceKeepsStockAndTotals() {
    TestDb db;
    fillShop();
    const QHash<qint64, qint64> start = stockSnapshot();

    Invoice sale = NewInvoice(Sale, OfficialPerson);
    QVERIFY(sale.header.official());
    QCOMPARE(sale.header.PersonFullName, QStringLiteral("علي رضايي"));
    add(sale, Pen, "3", "33,333", "10", DiscountUnit::Percent);
    add(sale, Book, "2", "250,000", "1,000");
    add(sale, Repair, "1", "500,000");
    save(sale);
    QCOMPARE(stockOf(Pen), qint64(7));
    QCOMPARE(stockOf(Book), qint64(3));
    // 99,999 - 9,999 + 9,000; 500,000 - 1,000 + 49,900; 500,000 + 50,000 (TaxValue 10)
    QCOMPARE(sale.header.TotalPrice, qint64(99000 + 548900 + 550000));
    QCOMPARE(sale.header.SumTakhfif, qint64(10999));
    QCOMPARE(sale.header.CodePosty, QStringLiteral("1234567890"));
    CONSISTENT(start);

    // Saving again unchanged moves nothing.
    Invoice edit = *LoadInvoice(sale.header.FactorId);
    save(edit);
    QCOMPARE(stockOf(Pen), qint64(7));
    CONSISTENT(start);

    // Change a quantity, delete a line, add one: only the difference moves.
    add(edit, Pen, "5", "33,333", QString(), DiscountUnit::Rial, 0);
    RemoveLine(edit, 1); // Book
    add(edit, Cable, "10", "12,500");
    save(edit);
    QCOMPARE(stockOf(Pen), qint64(5));
    QCOMPARE(stockOf(Book), qint64(5));
    QCOMPARE(stockOf(Cable), qint64(990));
    QCOMPARE(count("SELECT COUNT(*) FROM FactorDetails WHERE FactorId = ?", {edit.header.FactorId}), 3);
    QCOMPARE(count("SELECT MAX(Row) FROM FactorDetails WHERE FactorId = ?", {edit.header.FactorId}), 3);
    CONSISTENT(start);

    // Rows move and are renumbered without repeats.
    QVERIFY(MoveLine(edit, 2, -1));
    QVERIFY(!MoveLine(edit, 0, -1));
    save(edit);
    QCOMPARE(TLib::ScalarQuery("SELECT KalaOptionId FROM FactorDetails WHERE FactorId = ? AND Row = 2",
                               {edit.header.FactorId}).toLongLong(), qint64(Cable));

    // Sale -> purchase: the sale's stock comes back and the purchase's goes in.
    SetKind(edit, Purchase);
    save(edit);
    QCOMPARE(stockOf(Pen), qint64(15));
    QCOMPARE(stockOf(Cable), qint64(1010));
    CONSISTENT(start);
    // -> pro-forma: nothing held.
    SetKind(edit, ProForma);
    save(edit);
    QCOMPARE(stockOf(Pen), qint64(10));
    QCOMPARE(stockOf(Cable), qint64(1000));
    CONSISTENT(start);

    // Unofficial now: the tax goes, the header follows.
    QVERIFY(SetOfficial(edit, false, nullptr));
    save(edit);
    QCOMPARE(TLib::ScalarQuery("SELECT SumTax FROM Factor WHERE FactorId = ?", {edit.header.FactorId}).toLongLong(),
             qint64(0));
    CONSISTENT(start);

    // Pro-forma -> sale: stock checked per option over all its lines, moved once.
    Invoice pro = NewInvoice(ProForma);
    add(pro, Book, "3", "250,000");
    // Pro-forma lines are checked like sales: 6 > 5 refused.
    QCOMPARE(EnterLine(pro, entry(Book, "3", "250,000")).message, Msg::NoStock);
    QCOMPARE(pro.lines.size(), 1);
    pro.lines.append(pro.lines[0]); // as an older pro-forma may hold
    pro.lines[1].FactorDetailsId = 0;
    add(pro, Lamp, "1", "1,200,000");
    save(pro);
    ConvertResult c = ConvertProForma(pro.header.FactorId);
    QVERIFY(!c.converted);
    QCOMPARE(c.shortages.size(), 1); // Book: 6 against 5; Lamp has no stock figure and limits nothing
    QCOMPARE(c.shortages[0].needed, qint64(6));
    QCOMPARE(c.shortages[0].text(), QStringLiteral("محصول: كالا 2 موجودی: 5\r\nموجودی محصول کم است"));
    QCOMPARE(stockOf(Book), qint64(5));
    QCOMPARE(count("SELECT FactorTypeId FROM Factor WHERE FactorId = ?", {pro.header.FactorId}), int(ProForma));

    Invoice fix = *LoadInvoice(pro.header.FactorId);
    RemoveLine(fix, 2);
    RemoveLine(fix, 1);
    save(fix);
    c = ConvertProForma(fix.header.FactorId);
    QVERIFY(c.converted);
    QCOMPARE(c.FactorNo, NextFactorNo(Sale, Unofficial) - 1);
    QCOMPARE(stockOf(Book), qint64(2));
    QCOMPARE(TLib::ScalarQuery("SELECT FactorDate FROM Factor WHERE FactorId = ?", {fix.header.FactorId}).toString(),
             QStringLiteral("1404/05/01"));
    QVERIFY(!ConvertProForma(fix.header.FactorId).converted); // once only
    CONSISTENT(start);

    // Paid and unpaid; pro-formas are never paid; saving a paid invoice keeps it paid.
    QVERIFY(SetPaid(fix.header.FactorId, true));
    QCOMPARE(TLib::ScalarQuery("SELECT PayDate FROM Factor WHERE FactorId = ?", {fix.header.FactorId}).toString(),
             QStringLiteral("1404/05/01"));
    Invoice paid = *LoadInvoice(fix.header.FactorId);
    QVERIFY(paid.header.Pay);
    save(paid);
    QCOMPARE(count("SELECT Pay FROM Factor WHERE FactorId = ?", {fix.header.FactorId}), 1);
    QVERIFY(SetPaid(fix.header.FactorId, false));
    QVERIFY(TLib::ScalarQuery("SELECT PayDate FROM Factor WHERE FactorId = ?", {fix.header.FactorId}).isNull());
    QVERIFY(!SetPaid(edit.header.FactorId, true)); // the pro-forma

    // Deleting gives the stock back and leaves no line behind.
    QVERIFY(DeleteInvoice(fix.header.FactorId));
    QCOMPARE(stockOf(Book), qint64(5));
    QCOMPARE(count("SELECT COUNT(*) FROM FactorDetails WHERE FactorId = ?", {fix.header.FactorId}), 0);
    QVERIFY(!DeleteInvoice(fix.header.FactorId));
    QVERIFY(DeleteInvoice(edit.header.FactorId));
    CONSISTENT(start);
    QCOMPARE(stockSnapshot(), start);
  }

  void customerParticulars() {
    TestDb db;
    fillShop();
    QVERIFY(OfficialFromSearch(*LoadInvoicePerson(CompanyWithId)));
    QVERIFY(!OfficialFromSearch(*LoadInvoicePerson(CompanyWithoutId)));
    QVERIFY(OfficialFromSearch(*LoadInvoicePerson(OfficialPerson)));
    QVERIFY(!OfficialFromSearch(*LoadInvoicePerson(UnofficialPerson)));
    QVERIFY(!NewInvoice(Sale, CompanyWithId).header.official()); // no RasmiOrNot: left as it is

    Invoice inv = NewInvoice(Sale, OfficialPerson);
    add(inv, Repair, "1", "1000");
    save(inv);
    QCOMPARE(inv.header.NationalCode, QStringLiteral("0012345679"));
    // Another customer on the stored invoice: its id and particulars.
    inv.header.PersonId = CompanyWithId;
    inv.header.PersonFullName = QStringLiteral("شركت نمونه");
    save(inv);
    QCOMPARE(TLib::ScalarQuery("SELECT SabtNo FROM Factor WHERE FactorId = ?", {inv.header.FactorId}).toString(),
             QStringLiteral("12345"));
    // A name typed by hand: no id, no particulars.
    inv.header.PersonId = 0;
    inv.header.PersonFullName = QStringLiteral("مشتري گذري");
    save(inv);
    QVERIFY(TLib::ScalarQuery("SELECT PersonId FROM Factor WHERE FactorId = ?", {inv.header.FactorId}).isNull());
    QCOMPARE(TLib::ScalarQuery("SELECT SabtNo FROM Factor WHERE FactorId = ?", {inv.header.FactorId}).toString(),
             QString());
  }

  // The save checks a sale's stock whatever made it a sale; nothing of a refusal is written.
  void saleStockCheckedAtSave() {
    TestDb db;
    fillShop();
    const QHash<qint64, qint64> start = stockSnapshot();

    // Entered as a purchase (never limited), then made a sale: 8 of Book against 5.
    Invoice switched = NewInvoice(Purchase);
    add(switched, Book, "8", "250,000");
    add(switched, Lamp, "50", "1,200,000"); // no stock figure: limits nothing
    SetKind(switched, Sale);
    SaveResult r = SaveInvoice(switched);
    QVERIFY(!r.saved);
    QCOMPARE(r.kind, MessageKind::Error);
    QCOMPARE(r.shortages.size(), 1);
    QCOMPARE(r.shortages[0].KalaOptionId, qint64(Book));
    QCOMPARE(r.shortages[0].needed, qint64(8));
    QCOMPARE(r.message, QStringLiteral("محصول: كالا 2 موجودی: 5\r\nموجودی محصول کم است"));
    QVERIFY(switched.isNew());
    QCOMPARE(count("SELECT COUNT(*) FROM Factor"), 0);
    QCOMPARE(stockOf(Book), qint64(5));

    // One check per option over all its lines: 3 + 3 against 5.
    Invoice twoLines = NewInvoice(Sale);
    add(twoLines, Book, "3", "250,000");
    twoLines.lines.append(twoLines.lines[0]);
    QCOMPARE(SaveInvoice(twoLines).shortages.size(), 1);

    // A stored purchase made a sale: its own purchase no longer counts.
    Invoice purchase = NewInvoice(Purchase);
    add(purchase, Pen, "4", "33,333");
    save(purchase); // Pen 14
    Invoice resold = *LoadInvoice(purchase.header.FactorId);
    add(resold, Pen, "11", "33,333", QString(), DiscountUnit::Rial, 0);
    SetKind(resold, Sale);
    r = SaveInvoice(resold);
    QCOMPARE(r.shortages.size(), 1);
    QCOMPARE(r.shortages[0].stock, std::optional<qint64>(10)); // 14 less the purchase's 4
    QCOMPARE(stockOf(Pen), qint64(14));
    add(resold, Pen, "10", "33,333", QString(), DiscountUnit::Rial, 0);
    save(resold);
    QCOMPARE(stockOf(Pen), qint64(0));
    CONSISTENT(start);

    // Entered while the stock sufficed, sold meanwhile at another station: the save refuses.
    Invoice late = NewInvoice(Sale);
    add(late, Book, "5", "250,000");
    TLib::ExecSql("UPDATE KalaOption SET Number = 3 WHERE KalaOptionId = ?", {qint64(Book)});
    r = SaveInvoice(late);
    QCOMPARE(r.shortages.size(), 1);
    QCOMPARE(r.shortages[0].stock, std::optional<qint64>(3));
    QCOMPARE(stockOf(Book), qint64(3));
    // Stock that went below zero elsewhere never blocks saving a sale whose quantities did not grow.
    TLib::ExecSql("UPDATE KalaOption SET Number = -3 WHERE KalaOptionId = ?", {qint64(Pen)});
    Invoice unchanged = *LoadInvoice(resold.header.FactorId);
    unchanged.header.Cmnt = QStringLiteral("بدون تغییر");
    save(unchanged);
    QCOMPARE(stockOf(Pen), qint64(-3));
  }

  // A long invoice is written in batches of lines and stock moves: every line
  // lands once, in its row, and the stock moves by the whole invoice, also
  // when it is saved again with a line dropped and when it is deleted.
  void longInvoiceSavedWhole() {
    TestDb db;
    fillShop();
    TLib::ExecSql("UPDATE KalaOption SET Number = 100 WHERE KalaOptionId IN (?, ?)", {qint64(Pen), qint64(Book)});
    const qint64 options[] = {Pen, Book, Lamp, Repair};
    Invoice inv = NewInvoice(Sale);
    for (int i = 0; i < 71; ++i)
      add(inv, options[i % 4], "1", QString::number(1000 + i));
    save(inv);
    QCOMPARE(count("SELECT COUNT(*) FROM FactorDetails WHERE FactorId = ?", {inv.header.FactorId}), 71);
    QCOMPARE(count("SELECT COUNT(DISTINCT FactorDetailsId) FROM FactorDetails"), 71);
    const Invoice stored = *LoadInvoice(inv.header.FactorId);
    for (int i = 0; i < 71; ++i)
      QCOMPARE(stored.lines.at(i).Price, qint64(1000 + i));
    QCOMPARE(stockOf(Pen), qint64(100 - 18));
    QCOMPARE(stockOf(Book), qint64(100 - 18));
    QCOMPARE(stockOf(Lamp), qint64(-18)); // no figure counts from 0

    Invoice fewer = stored;
    fewer.lines.removeFirst(); // one pen less
    save(fewer);
    QCOMPARE(stockOf(Pen), qint64(100 - 17));
    QVERIFY(DeleteInvoice(inv.header.FactorId));
    QCOMPARE(stockOf(Pen), qint64(100));
    QCOMPARE(stockOf(Book), qint64(100));
    QCOMPARE(stockOf(Lamp), qint64(0));
  }

  // An invoice open in one window while another window or station saves,
  // converts or deletes it: the first window's save is refused, writes
  // nothing and keeps what was typed; a payment meanwhile does not block it.
  void saveOfAnInvoiceChangedSinceOpened_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::newRow("saved elsewhere") << int(Sale) << "save" << Msg::ChangedElsewhere;
    QTest::newRow("converted elsewhere") << int(ProForma) << "convert" << Msg::ChangedElsewhere;
    QTest::newRow("deleted elsewhere") << int(Sale) << "delete" << Msg::DeletedElsewhere;
    QTest::newRow("paid elsewhere") << int(Sale) << "pay" << QString();
  }
  void saveOfAnInvoiceChangedSinceOpened() {
    QFETCH(int, kind);
    QFETCH(QString, elsewhere);
    QFETCH(QString, refusal);
    TestDb db;
    fillShop();
    Invoice first = NewInvoice(kind);
    add(first, Book, "2", "250,000");
    save(first);
    const qint64 id = first.header.FactorId;

    Invoice here = *LoadInvoice(id);
    Invoice there = *LoadInvoice(id);
    if (elsewhere == "save") {
      there.header.Cmnt = QStringLiteral("از ایستگاه دیگر");
      save(there);
    } else if (elsewhere == "convert") {
      QVERIFY(ConvertProForma(id).converted);
    } else if (elsewhere == "delete") {
      QVERIFY(DeleteInvoice(id));
    } else {
      QVERIFY(SetPaid(id, true));
    }
    const int rowsBefore = count("SELECT COUNT(*) FROM FactorDetails");
    const qint64 bookBefore = stockOf(Book);
    here.header.Cmnt = QStringLiteral("تایپ شده");
    add(here, Book, "1", "250,000");
    const SaveResult r = SaveInvoice(here);
    if (refusal.isEmpty()) {
      QVERIFY2(r.saved, qPrintable(r.message));
      QCOMPARE(TLib::ScalarQuery("SELECT Cmnt FROM Factor WHERE FactorId = ?", {id}).toString(),
               QStringLiteral("تایپ شده"));
      // Saved again from the same window: its own save moved the version on with it.
      here.header.Cmnt = QStringLiteral("دوباره");
      save(here);
      return;
    }
    QVERIFY(!r.saved);
    QCOMPARE(r.kind, MessageKind::Error);
    QCOMPARE(r.message, refusal);
    QCOMPARE(here.header.Cmnt, QStringLiteral("تایپ شده"));
    QCOMPARE(here.lines.size(), 2);
    QCOMPARE(count("SELECT COUNT(*) FROM FactorDetails"), rowsBefore);
    QCOMPARE(stockOf(Book), bookBefore);
    QVERIFY(TLib::ScalarQuery("SELECT Cmnt FROM Factor WHERE FactorId = ?", {id}).toString() != here.header.Cmnt);
    if (elsewhere != "delete") {
      // Opened again, the invoice saves.
      Invoice reopened = *LoadInvoice(id);
      reopened.header.Cmnt = QStringLiteral("تایپ شده");
      save(reopened);
    }
  }

  // A pro-forma opened in the editor and saved as a sale: the conversion's stock
  // check and its date of today.
  void editedProFormaSavedAsSale() {
    TestDb db;
    fillShop();
    Invoice pro = NewInvoice(ProForma);
    add(pro, Book, "5", "250,000");
    add(pro, Repair, "1", "500,000");
    save(pro);
    TLib::ExecSql("UPDATE KalaOption SET Number = 3 WHERE KalaOptionId = ?", {qint64(Book)});

    TodayDate = QStringLiteral("1404/06/15");
    Invoice sale = *LoadInvoice(pro.header.FactorId);
    SetKind(sale, Sale);
    SaveResult r = SaveInvoice(sale);
    QVERIFY(!r.saved);
    QCOMPARE(r.shortages.size(), 1);
    QCOMPARE(r.shortages[0].stock, std::optional<qint64>(3));
    QCOMPARE(stockOf(Book), qint64(3));
    QCOMPARE(count("SELECT FactorTypeId FROM Factor WHERE FactorId = ?", {pro.header.FactorId}), int(ProForma));

    TLib::ExecSql("UPDATE KalaOption SET Number = 5 WHERE KalaOptionId = ?", {qint64(Book)});
    save(sale);
    QCOMPARE(stockOf(Book), qint64(0));
    QCOMPARE(sale.header.FactorDate, QStringLiteral("1404/06/15"));
    QCOMPARE(TLib::ScalarQuery("SELECT FactorDate FROM Factor WHERE FactorId = ?", {pro.header.FactorId}).toString(),
             QStringLiteral("1404/06/15"));
    QCOMPARE(sale.header.FactorNo, qint64(1)); // the first unofficial sale
    // A sale saved again keeps its date.
    TodayDate = QStringLiteral("1404/06/16");
    Invoice again = *LoadInvoice(pro.header.FactorId);
    save(again);
    QCOMPARE(again.header.FactorDate, QStringLiteral("1404/06/15"));
  }
};

QTEST_GUILESS_MAIN(TestInvoiceStore)
#include "tst_invoice_store.moc"
