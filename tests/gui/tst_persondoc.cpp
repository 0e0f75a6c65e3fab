// The customer file: the number box's keys, a gap and an empty table, the
// header's colours and the state toggle, the particulars' save (a duplicate
// national code of another customer, a legal entity's sex, unsaved changes
// that ask before they go), and the invoices page: the detail panel, the
// openers of other windows and the delete that gives the stock back. With
// PELARIN_SCREENSHOT_DIR set, a picture of the invoices page.
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "customers/core/customer_store.h"
#include "customers/core/customervalues.h"
#include "customers/persondocform.h"
#include "gui/modaldriver.h"
#include "gui/person_fixture.h"
#include "common/bidi.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "money/core/payments.h"
#include "windowservices/seams.h"
#include "windowservices/windowopeners.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace CatalogueTest;
using namespace PersonTest;

namespace {

// The form takes no argument: it finds the customer to show in the global DocPersonId, which
// therefore has to be set before the constructor runs. Later key presses change the same global,
// so the tests read it back to learn which customer is shown.
TPersonDocForm *openFile(qint64 personId) {
  DocPersonId = personId;
  auto *form = new TPersonDocForm;
  form->resize(1100, 640);
  form->show();
  return form;
}

QString shownName(TPersonDocForm *form) {
  return child<QLabel>(form, "PersonNameLabel")->text();
}

// Sends the key to the number box and not to the form, since moving between customers starts from
// that box. The modifier is there for Ctrl+Delete, the state toggle.
void key(TPersonDocForm *form, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(form->numberBox(), Qt::Key(k), mods);
}

// A stored sale for customer 1: pens 2, books 1, cable 10.
qint64 saleOfThreeLines() {
  using namespace Invoices;
  Invoice invoice = NewInvoice(1, InvoiceFixture::OfficialPerson);
  // At a price of 1000 the three lines come to 2000 + 1000 + 10000 = 13000 by quantity times
  // price. The tests still read TotalPrice back from Factor, so they do not depend on how the
  // store arrives at its total.
  for (const auto &[option, quantity] : {std::pair{InvoiceFixture::Pen, "2"}, std::pair{InvoiceFixture::Book, "1"},
                                         std::pair{InvoiceFixture::Cable, "10"}}) {
    LineEntry e;
    e.kalaOptionId = option;
    e.kalaOptionName = QStringLiteral("كالا");
    e.quantity = QString::fromLatin1(quantity);
    e.price = QStringLiteral("1000");
    // QVERIFY leaves a function with a bare return and so cannot stand in one that returns a
    // number. A refused line ends the whole test program instead, because the tests that use the
    // sale would mean nothing without it.
    if (!EnterLine(invoice, e).ok)
      qFatal("line refused");
  }
  if (!SaveInvoice(invoice).saved)
    qFatal("invoice refused");
  return invoice.header.FactorId;
}

// The program's font when a picture is taken, as the program shows it.
void useProgramFontForPictures() {
  // Without the variable the tests keep the default font. With it, the font is set for the whole
  // application and stays set for the tests that follow.
  if (!qEnvironmentVariableIsSet("PELARIN_SCREENSHOT_DIR"))
    return;
  // Only the regular face's id is needed to learn the family name; the bold file is loaded so that
  // bold text has a face of its own. If loading fails the id is -1 and the family list is empty,
  // where value(0) gives an empty name and indexing would fail.
  const int id = QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Regular.ttf"));
  QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Bold.ttf"));
  QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 9));
}

} // namespace

// Each test makes its TestDb before it opens a form, so no rows carry over from one test to the
// next. After fillShop() the checks count on these customers: 1 holds the national code
// 0012345679, 2 has no code, 3 is a legal entity with registration number 12345 and economic code
// 14001234567890, and 4 has the largest number.
class TestPersonDoc : public CatalogueWindowTest {
  Q_OBJECT

private slots:
  // The keys step by number and not by stored row: Right from 1 lands on the deleted 2 and shows
  // it as missing, where a step by row would jump to 3. At both ends the number stays where it is.
  void numberBoxKeysAndGap() {
    TestDb db;
    InvoiceFixture::fillShop(); // customers 1..4, all active
    // With customer 2 gone and customer 3 inactive, a walk from 1 to 3 meets the three header
    // colours in turn: active, missing, inactive.
    TLib::ExecSql("DELETE FROM Person WHERE PersonId = 2");
    TLib::ExecSql("UPDATE Person SET Active = 0 WHERE PersonId = 3");
    // No customer has the number 0, so the file falls back to customer 1, and the box has to show
    // 1 and not the 0 that was asked for.
    QPointer<TPersonDocForm> form = openFile(0);
    QCOMPARE(form->numberBox()->text(), QStringLiteral("1"));
    QCOMPARE(shownName(form), QStringLiteral("علي رضايي"));
    QCOMPARE(form->headerColour(), TPersonDocForm::activeColour());
    key(form, Qt::Key_Left); // customer 1 is the first
    QCOMPARE(DocPersonId, qint64(1));
    key(form, Qt::Key_Right); // the gap
    QCOMPARE(DocPersonId, qint64(2));
    QCOMPARE(form->numberBox()->text(), QStringLiteral("2"));
    QVERIFY(shownName(form).isEmpty());
    QCOMPARE(form->headerColour(), TPersonDocForm::missingColour());
    // A gap has no row to write to, so saving and the state toggle are both off while it is shown.
    QVERIFY(!child<QAction>(form, "aSave")->isEnabled());
    QVERIFY(!child<QAction>(form, "aStateChange")->isEnabled());
    key(form, Qt::Key_Up);
    QCOMPARE(DocPersonId, qint64(3));
    QCOMPARE(form->headerColour(), TPersonDocForm::inactiveColour());
    // An inactive customer can still be edited. Only the missing one blocks the save, and leaving
    // the gap has to switch the action on again.
    QVERIFY(child<QAction>(form, "aSave")->isEnabled());
    // Home goes to the largest number and End to the smallest, the reverse of what the key names
    // suggest in a list: here 4 and then 1.
    key(form, Qt::Key_Home);
    QCOMPARE(DocPersonId, qint64(4));
    key(form, Qt::Key_Right); // the last stays
    QCOMPARE(DocPersonId, qint64(4));
    key(form, Qt::Key_End);
    QCOMPARE(DocPersonId, qint64(1));
    key(form, Qt::Key_Down);
    QCOMPARE(DocPersonId, qint64(1));
    // A number above the largest shows the last customer and rewrites the box.
    form->numberBox()->selectAll();
    // The box still holds 1 from the End key. It was selected first so that the typed digits take
    // its place.
    typeText(form->numberBox(), QStringLiteral("77"));
    QCOMPARE(DocPersonId, qint64(4));
    QCOMPARE(form->numberBox()->text(), QStringLiteral("4"));
    QCOMPARE(shownName(form), QStringLiteral("فروشگاه بي شناسه"));
    // F2 and F1 change pages; the number stays.
    QTest::keyClick(form->numberBox(), Qt::Key_F2);
    // Page 0 holds the particulars, page 1 the invoices. The keys are sent to the number box, so
    // the page shortcuts have to work while it has the focus.
    QCOMPARE(form->pages()->currentIndex(), 1);
    QTest::keyClick(form->numberBox(), Qt::Key_F1);
    QCOMPARE(form->pages()->currentIndex(), 0);
  }

  // No fixture is loaded, so there is no largest number to fall back to, as there is for 77 above.
  // The form must open all the same, with its pages disabled and no name shown.
  void emptyTable() {
    TestDb db;
    QPointer<TPersonDocForm> form = openFile(5);
    QVERIFY(!form->pages()->isEnabled());
    QVERIFY(!child<QAction>(form, "aStateChange")->isEnabled());
    QVERIFY(shownName(form).isEmpty());
    QVERIFY(!form->hasCustomer());
  }

  // The toggle is reached in two ways, Ctrl+Delete in the number box and the button, one for each
  // direction. Active is read from the table after each, because the change is stored at once and
  // does not wait for a save.
  void toggleStatePaintsTheHeader() {
    TestDb db;
    InvoiceFixture::fillShop();
    QPointer<TPersonDocForm> form = openFile(2);
    // No answer is queued here, and a question without a queued answer counts as "No" in these
    // tests. The toggle therefore has to go through without asking.
    key(form, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(form->headerColour(), TPersonDocForm::inactiveColour());
    QCOMPARE(TLib::ScalarQuery("SELECT Active FROM Person WHERE PersonId = 2").toInt(), 0);
    child<QPushButton>(form, "StateChangeButton")->click();
    QCOMPARE(form->headerColour(), TPersonDocForm::activeColour());
    QCOMPARE(TLib::ScalarQuery("SELECT Active FROM Person WHERE PersonId = 2").toInt(), 1);
  }

  // One form goes through three saves in a row: a duplicate code, an empty name and a valid change
  // of kind. The order matters, since each step starts from what the one before left in the
  // controls.
  void saveParticulars() {
    TestDb db;
    InvoiceFixture::fillShop();
    // Gives customer 2 a sex and a city, so that the last save has a sex to remove and a city to
    // keep. Without them the checks on both columns would show nothing.
    TLib::ExecSql("UPDATE Person SET Sex = 1, CityId = 1 WHERE PersonId = 2");
    useProgramFontForPictures();
    QPointer<TPersonDocForm> form = openFile(2);
    QCOMPARE(child<ZvCombo>(form, "CityCombo")->currentText(), QStringLiteral("اراك"));
    if (const QString dir = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR"); !dir.isEmpty())
      form->grab().save(QDir(dir).filePath(QStringLiteral("customer-file-particulars.png")));
    // Filling the controls from the stored row must not count as an edit, or moving on from an
    // untouched customer would bring up the question about unsaved changes.
    QVERIFY(!form->hasUnsavedChanges());
    QLabel *info = child<QLabel>(form, "InfoLabel");
    // Customer 1's code: refused, nothing stored.
    ZvEdit *code = child<ZvEdit>(form, "NationalCodeEdit");
    // type() adds to what a box already holds. Customer 2 has no code, so nothing needs clearing
    // here; the fields with text in them are cleared first.
    type(code, QStringLiteral("0012345679"));
    child<QPushButton>(form, "SaveButton")->click();
    QCOMPARE(info->text(), QStringLiteral("کد ملی تکراری است!"));
    QVERIFY(TLib::ScalarQuery("SELECT NationalCode FROM Person WHERE PersonId = 2").toString().isEmpty());
    // A required name left empty: the check's message, nothing stored.
    code->clear();
    // The duplicate code was cleared just before, which leaves the name as the one field at fault.
    // That is why the message names it alone and the counter is 1.
    child<ZvEdit>(form, "PersonFullNameEdit")->clear();
    child<QPushButton>(form, "SaveButton")->click();
    QCOMPARE(info->text(), QStringLiteral("اطلاعات ورودي اشكال دارد! (نام کامل)"));
    QCOMPARE(form->errorCounter(), 1);
    // Now a legal entity with a new name: stored without a sex, the city kept.
    type(child<ZvEdit>(form, "PersonFullNameEdit"), QStringLiteral("شركت كريمي"));
    // Choosing the legal entity works on the controls at once, before any save: the sex is
    // disabled and the national code gets its other label.
    choose(child<ZvCombo>(form, "PersonGroupCombo"), QStringLiteral("حقوقی"));
    QVERIFY(!child<ZvCombo>(form, "SexCombo")->isEnabled());
    QCOMPARE(child<QLabel>(form, "NationalCodeLabel")->text(), QStringLiteral("شناسه ملی :"));
    child<QPushButton>(form, "SaveButton")->click();
    QCOMPARE(info->text(), QStringLiteral("اطلاعات با موفقیت ثبت شد."));
    QCOMPARE(shownName(form), QStringLiteral("شركت كريمي"));
    // Read from the table and not from the controls: a disabled sex box says nothing about the
    // column. Sex was 1 at the start and must now be NULL, while group 2 is the legal entity and
    // CityId is still 1.
    QSqlQuery q = TLib::PrepareAndRun("SELECT PersonFullName, PersonGroupId, Sex, CityId FROM Person WHERE PersonId = 2");
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toInt(), 2);
    QVERIFY(q.value(2).isNull());
    QCOMPARE(q.value(3).toInt(), 1);
    // A successful save makes the current values the new starting point. Otherwise the form would
    // go on asking about changes it has already stored.
    QVERIFY(!form->hasUnsavedChanges());
  }

  // The file's digit fields keep to digits as the editor's do (Persian and
  // Arabic-Indic ones become 0-9), and the list's filter finds what was stored.
  void digitFields_data() {
    // "field" is the control's object name and "column" the Person column it is stored in. "typed"
    // goes in key by key, and "kept" is expected both in the box and in the table.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("letters and a blank in the code") << "NationalCodeEdit" << "NationalCode" << "12ab 34" << "1234";
    // Nothing is left of the text, yet the save must succeed, because the postal code may be
    // empty.
    QTest::newRow("words in the postal code") << "CodePostiEdit" << "CodePosti" << "hello world" << "";
    QTest::newRow("Persian digits in the mobile") << "MobileEdit" << "Mobile" << "۰۹۱۲۷۶۵۴۳۲۱" << "09127654321";
    QTest::newRow("Arabic-Indic digits in the phone") << "PhoneEdit" << "Phone" << "٠٢١٨٨٧٧٦٦٥٥" << "02188776655";
    QTest::newRow("registration number of a legal entity") << "SabtNoEdit" << "SabtNo" << "۱۲ ab ۳۴" << "1234";
  }
  void digitFields() {
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TestDb db;
    InvoiceFixture::fillShop();
    // SabtNoEdit is disabled for a natural person, so the rows share customer 3.
    QPointer<TPersonDocForm> form = openFile(3); // a legal entity
    ZvEdit *edit = child<ZvEdit>(form, field.toLatin1().constData());
    // Customer 3 has codes stored already, and typing would add to them: 12345 followed by 1234
    // would not match the expected text.
    edit->clear();
    type(edit, typed);
    QCOMPARE(edit->text(), kept);
    QVERIFY(form->save());
    // A column name cannot be bound as an SQL parameter, so it is put into the text; the names
    // come from the table of rows above. A NULL reads back as an empty string, so the postal code
    // row holds whether NULL or empty text was stored.
    const QVariant stored = TLib::ScalarQuery(QStringLiteral("SELECT %1 FROM Person WHERE PersonId = 3").arg(column));
    QCOMPARE(stored.toString(), kept);
    // The filter gets the first seven digits, 0912765, of the stored 09127654321. Had the Persian
    // digits been stored as typed, this search in plain digits would find nothing.
    if (column == QLatin1String("Mobile")) {
      Customers::ListFilter filter;
      filter.mobile = QStringLiteral("0912765");
      const Customers::Statement list = Customers::ListStatement(filter);
      QSqlQuery q = TLib::PrepareAndRun(list.sql, list.params);
      QVERIFY(q.next());
      QCOMPARE(q.value(0).toLongLong(), qint64(3));
    }
  }

  // Another customer's code typed with Persian digits is the same code.
  void duplicateCodeInPersianDigits() {
    TestDb db;
    InvoiceFixture::fillShop();
    QPointer<TPersonDocForm> form = openFile(2);
    ZvEdit *code = child<ZvEdit>(form, "NationalCodeEdit");
    type(code, QStringLiteral("۰۰۱۲۳۴۵۶۷۹")); // customer 1's
    // The digits are turned into 0-9 while they are typed, before the save looks for a duplicate.
    // Compared as text, the Persian digits would differ from customer 1's code and the clash would
    // be missed.
    QCOMPARE(code->text(), QStringLiteral("0012345679"));
    QVERIFY(!form->save());
    QCOMPARE(child<QLabel>(form, "InfoLabel")->text(), QStringLiteral("کد ملی تکراری است!"));
    QVERIFY(isRed(code));
    QVERIFY(TLib::ScalarQuery("SELECT NationalCode FROM Person WHERE PersonId = 2").toString().isEmpty());
  }

  // A legal entity's codes survive a kind switch back and forth; a save that
  // would clear stored codes asks first.
  void kindSwitchKeepsCodes() {
    TestDb db;
    InvoiceFixture::fillShop();
    QPointer<TPersonDocForm> form = openFile(3);
    auto *kind = child<ZvCombo>(form, "PersonGroupCombo");
    ZvEdit *sabt = child<ZvEdit>(form, "SabtNoEdit");
    ZvEdit *eghtesadi = child<ZvEdit>(form, "CodeEghtesadiEdit");
    choose(kind, QStringLiteral("حقیقی"));
    // Boxes that do not apply to the kind are emptied, so the form has to hold the codes somewhere
    // else until the kind changes back.
    QVERIFY(!sabt->isEnabled() && sabt->text().isEmpty() && eghtesadi->text().isEmpty());
    choose(kind, QStringLiteral("حقوقی"));
    QCOMPARE(sabt->text(), QStringLiteral("12345"));
    QCOMPARE(eghtesadi->text(), QStringLiteral("14001234567890"));
    // A second round trip, to show that the emptied boxes did not overwrite the codes kept from
    // the first one.
    choose(kind, QStringLiteral("حقیقی"));
    choose(kind, QStringLiteral("حقوقی"));
    QCOMPARE(sabt->text(), QStringLiteral("12345"));
    // Saved as a legal entity: nothing to ask.
    QVERIFY(form->save());
    // Success is told in the InfoLabel. shownTexts() holds the message boxes, so it stays empty
    // when nothing was asked.
    QVERIFY(Seams::shownTexts().isEmpty());

    // Saved as a natural person: asked; "No" stores nothing.
    choose(kind, QStringLiteral("حقیقی"));
    // No answer is queued, so the question is answered "No", and save() reports false although no
    // field is wrong.
    QVERIFY(!form->save());
    QCOMPARE(Seams::shownTexts().size(), 1);
    QVERIFY(Seams::shownTexts().first().contains(QStringLiteral("شماره ثبت")));
    // One query checks both columns. In SQL a NULL on either side of || makes the whole result
    // NULL, so a cleared SabtNo could not pass unnoticed.
    QCOMPARE(TLib::ScalarQuery("SELECT SabtNo || '/' || PersonGroupId FROM Person WHERE PersonId = 3").toString(),
             QStringLiteral("12345/2"));
    // "Yes": a natural person without the codes.
    Seams::queueMessageAnswer(true);
    QVERIFY(form->save());
    QSqlQuery q = TLib::PrepareAndRun("SELECT PersonGroupId, SabtNo, CodeEghtesadi FROM Person WHERE PersonId = 3");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QVERIFY(q.value(1).isNull() && q.value(2).isNull());
  }

  // Three attempts to leave customer 2 bring up three questions: a key and a page change answered
  // "No", then the key again answered "Yes". "Yes" drops the edits and does not store them.
  void unsavedChangesAskFirst() {
    TestDb db;
    InvoiceFixture::fillShop();
    QPointer<TPersonDocForm> form = openFile(2);
    type(child<ZvEdit>(form, "PersonFullNameEdit"), QStringLiteral(" نو"));
    QVERIFY(form->hasUnsavedChanges());
    key(form, Qt::Key_Right); // "No": stay with the edits
    QCOMPARE(Seams::shownTexts().size(), 1);
    QCOMPARE(DocPersonId, qint64(2));
    QCOMPARE(child<ZvEdit>(form, "PersonFullNameEdit")->text(), QStringLiteral("مريم كريمي نو"));
    // The page is put back to 0 after "No". That return must not ask again, or the count of three
    // further down would not hold.
    form->pages()->setCurrentIndex(1); // "No" again: the particulars stay
    QCOMPARE(form->pages()->currentIndex(), 0);
    Seams::queueMessageAnswer(true);
    key(form, Qt::Key_Right);
    QCOMPARE(DocPersonId, qint64(3));
    QCOMPARE(Seams::shownTexts().size(), 3);
    // The move went through, yet the stored name is the old one.
    QCOMPARE(TLib::ScalarQuery("SELECT PersonFullName FROM Person WHERE PersonId = 2").toString(),
             QStringLiteral("مريم كريمي"));
  }

  // F3: every invoice and payment with the running balance; a part payment
  // lowers the unpaid figure; the statement saved as a PDF.
  void statementPage() {
    TestDb db;
    InvoiceFixture::fillShop();
    const qint64 factorId = saleOfThreeLines();
    const qint64 total = TLib::ScalarQuery("SELECT TotalPrice FROM Factor WHERE FactorId = ?", {factorId}).toLongLong();
    // The payment of 5000 is smaller than the sale, so something is left unpaid and the figures
    // stay above zero.
    Money::PaymentEntry part;
    part.FactorId = factorId;
    part.Amount = 5000;
    part.PayKind = Money::Card;
    QVERIFY(Money::RecordPayment(part).ok);

    QPointer<TPersonDocForm> form = openFile(1);
    QCOMPARE(child<QLabel>(form, "UnpaidLabel")->text(),
             QStringLiteral("مانده پرداخت نشده : ") + ZvGrid::formatNumber(total - 5000) + QStringLiteral(" ریال"));
    QTest::keyClick(form->numberBox(), Qt::Key_F3);
    ZvGrid *grid = form->statementGrid();
    // Row 0 is the sale and row 1 the payment. Balance is the sum up to and including its row: if
    // the total were 13000, row 0 would show 13000 and row 1 8000.
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->value(0, "Balance").toLongLong(), total);
    QCOMPARE(grid->value(1, "Credit").toLongLong(), qint64(5000));
    QCOMPARE(grid->value(1, "Balance").toLongLong(), total - 5000);
    QCOMPARE(grid->displayText(1, "Text"), QStringLiteral("دریافت کارت بابت فاکتور ش 1"));

    QTemporaryDir dir;
    // Drops what earlier steps left in the queues, so the file name queued next is the one the
    // export receives.
    Seams::clear();
    Seams::queueFileName(dir.filePath(QStringLiteral("statement")));
    child<QAction>(form, "aStatementPdf")->trigger();
    // The name was given without an extension, so the export has to add ".pdf" itself. The size
    // check also rules out an empty file.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("statement.pdf"))).size() > 0);
    if (const QString shots = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR"); !shots.isEmpty()) {
      useProgramFontForPictures();
      form->resize(1024, 700);
      form->grab().save(QDir(shots).filePath(QStringLiteral("customer-statement-1024.png")));
    }
    delete form;
  }

  // Follows one sale from its entry to its deletion. The snapshot is taken before the sale, so
  // comparing it at the end shows that the delete gave back the stock of the three lines and
  // changed no other.
  void invoicesPage() {
    TestDb db;
    InvoiceFixture::fillShop();
    const QHash<qint64, qint64> start = InvoiceFixture::stockSnapshot();
    const qint64 factorId = saleOfThreeLines();
    QCOMPARE(InvoiceFixture::stockOf(InvoiceFixture::Pen), 8);
    QList<std::pair<TLib::CrossWindow, int>> opened;
    // The real windows are replaced by functions that note which window was asked for and with
    // what number. They hold a reference to "opened", so they must be taken out again before this
    // test returns.
    for (TLib::CrossWindow w : {TLib::CrossWindow::FactorPreview, TLib::CrossWindow::FactorNew})
      TLib::SetWindowOpener(w, [&opened, w](int id) { opened.append({w, id}); });

    useProgramFontForPictures();
    QPointer<TPersonDocForm> form = openFile(1);
    const qint64 total = TLib::ScalarQuery("SELECT TotalPrice FROM Factor WHERE FactorId = ?", {factorId}).toLongLong();
    QCOMPARE(child<QLabel>(form, "UnpaidLabel")->text(),
             QStringLiteral("مانده پرداخت نشده : ") + ZvGrid::formatNumber(total) + QStringLiteral(" ریال"));
    QCOMPARE(form->invoiceGrid()->rowCount(), 0); // read only when its page shows
    QTest::keyClick(form->numberBox(), Qt::Key_F2);
    ZvGrid *grid = form->invoiceGrid();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->displayText(0, "PayStr"), QStringLiteral("پرداخت نشده"));
    QCOMPARE(grid->displayText(0, "FactorTypeName"), QStringLiteral("فروش"));
    // A purchase from the same customer is told apart, never added to the sale.
    TLib::ExecSql("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, PersonFullName, "
                  "FactorNo, TotalPrice) VALUES (900, 2, 2, '1404/01/01', 1, 'x', 1, 700)");
    // The purchase was written straight to the table, so the form knows of it only after a new
    // load.
    form->load();
    QCOMPARE(grid->rowCount(), 2);
    // A footer that summed both rows would add a purchase of 700 to the sale. With two kinds in
    // the list it stays blank, and the label below gives the sums by kind.
    QCOMPARE(grid->footerText("TotalPrice"), QString());
    const QString money = ZvGrid::formatNumber(total);
    // The direction marks are invisible characters that would make the comparison fail, so they
    // are taken out first. With a sale of 13000 the difference shown would be 13000 - 700 = 12300.
    QCOMPARE(TLib::WithoutDirectionMarks(child<QLabel>(form, "KindSumsLabel")->text()),
             QStringLiteral("فروش: ") + money + QStringLiteral("    خرید: 700    فروش منهای خرید: ") +
                 ZvGrid::formatNumber(total - 700) + QStringLiteral("    پیش‌فاکتور: 0"));
    // Takes the purchase out again, so that the detail panel, the preview and the delete below
    // deal with the sale alone.
    TLib::ExecSql("DELETE FROM Factor WHERE FactorId = 900");
    form->load();
    QCOMPARE(grid->rowCount(), 1);
    QVERIFY(grid->openDetailPanel(0));
    QCOMPARE(grid->detailGrid()->rowCount(), 3);
    // The panel's height follows the number of lines: a fixed part plus one line height for each
    // of the three.
    QCOMPARE(grid->detailPanelHeight(), TPersonDocForm::DetailRestingHeight + 3 * TPersonDocForm::DetailLineHeight);
    if (const QString dir = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR"); !dir.isEmpty())
      form->grab().save(QDir(dir).filePath(QStringLiteral("customer-file.png")));

    child<QPushButton>(form, "FactorPreviewButton")->click();
    child<QPushButton>(form, "FactorNewButton")->click();
    QCOMPARE(opened.size(), 2);
    // The preview is opened with the invoice's number, the new invoice with the customer's, here
    // 1. PreviewFactorId has to be set as well, beside the number handed to the opener.
    QCOMPARE(opened[0], std::make_pair(TLib::CrossWindow::FactorPreview, int(factorId)));
    QCOMPARE(PreviewFactorId, factorId);
    QCOMPARE(opened[1], std::make_pair(TLib::CrossWindow::FactorNew, 1));

    // Delete, after "No" and then "Yes": lines and stock go back with it.
    grid->setCurrentRow(0);
    // No answer is queued for the first click, so it counts as "No" and the invoice has to stay.
    // The second click gets the queued "Yes".
    child<QPushButton>(form, "FactorDeleteButton")->click();
    QCOMPARE(count("Factor"), 1);
    Seams::queueMessageAnswer(true);
    child<QPushButton>(form, "FactorDeleteButton")->click();
    QCOMPARE(Seams::shownTexts().last(), QStringLiteral("ردیف مورد نظر حذف شد"));
    QCOMPARE(count("Factor"), 0);
    QCOMPARE(count("FactorDetails"), 0);
    QCOMPARE(InvoiceFixture::stockSnapshot(), start);
    QCOMPARE(grid->rowCount(), 0);
    // Empty openers take the place of the recording ones, whose reference to "opened" ends with
    // this function.
    for (TLib::CrossWindow w : {TLib::CrossWindow::FactorPreview, TLib::CrossWindow::FactorNew})
      TLib::SetWindowOpener(w, {});
  }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the program does not link.
QTEST_MAIN(TestPersonDoc)
#include "tst_persondoc.moc"
