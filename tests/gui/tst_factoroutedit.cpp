// The invoice editor driven by its keys: a new official sale of three lines
// (one a service) with a per-cent discount, Ctrl+Enter and keypad Enter, Up
// and Down, editing and deleting a line, saving and opening again; Esc on a
// new and on an edited invoice; refusals shown in the window.
#include "catalogue/core/cataloguevalues.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/serverchanges.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/testdb.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "customers/personsearchform.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"
#include "invoices/kalasearchform.h"
#include "shell/core/startupsteps.h"
#include "windowservices/seams.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

using namespace CatalogueTest;
using namespace InvoiceFixture;

namespace {

// Picks the option in the goods search that the editor opens.
ModalDriver::Action pickOption(qint64 option) {
  return [option](QWidget *modal) {
    auto *search = qobject_cast<TKalaSearchForm *>(modal);
    if (!search)
      qFatal("expected the goods search, got %s", qPrintable(modal->objectName()));
    search->grid()->locate(QStringLiteral("KalaOptionId"), option);
    search->select();
  };
}

void type(QWidget *w, const QString &text) {
  auto *edit = qobject_cast<QLineEdit *>(w);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

void ctrlEnter(QWidget *w, bool keypad = false) {
  QTest::keyClick(w, keypad ? Qt::Key_Enter : Qt::Key_Return,
                  keypad ? Qt::ControlModifier | Qt::KeypadModifier : Qt::ControlModifier);
}

qint64 lastFactorId() { return TLib::ScalarQuery("SELECT MAX(FactorId) FROM Factor").toLongLong(); }

} // namespace

class TestFactorOutEdit : public CatalogueWindowTest {
  Q_OBJECT

  TFactorOutEditForm *openNew(qint64 person = 0) {
    EditFactorId = 0;
    IsNewFactor = true;
    OpenPreviewAfterSave = true;
    DefaultFactorTypeId = 1;
    PresetPersonId = person;
    LastSavedFactorId = 0;
    auto *form = new TFactorOutEditForm;
    showActive(form, "invoice editor");
    return form;
  }

  TFactorOutEditForm *openExisting(qint64 id) {
    EditFactorId = id;
    IsNewFactor = false;
    OpenPreviewAfterSave = false;
    auto *form = new TFactorOutEditForm;
    showActive(form, "invoice editor");
    return form;
  }

  // Chooses goods through Ctrl+F (or Enter in the goods box) and fills the entry.
  void enterLine(TFactorOutEditForm *form, qint64 option, const QString &quantity, const QString &discount = {},
                 bool percent = false, bool byEnter = false) {
    ModalDriver driver;
    driver.then(pickOption(option));
    auto *name = child<ZvEdit>(form, "KalaNameEdit");
    if (byEnter)
      QTest::keyClick(name, Qt::Key_Return);
    else
      QTest::keyClick(name, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(driver.idle());
    // The offscreen platform does not give the activation back when the search closes.
    QApplication::setActiveWindow(form);
    QCOMPARE(child<ZvEdit>(form, "QuantityEdit")->text(), QStringLiteral("1"));
    type(child<ZvEdit>(form, "QuantityEdit"), quantity);
    if (!discount.isEmpty())
      type(child<ZvEdit>(form, "DiscountEdit"), discount);
    child<ZvCombo>(form, "DiscountUnitCombo")->setValue(percent ? QStringLiteral("2") : QStringLiteral("1"));
  }

private slots:
  void newSaleEditedAndSaved() {
    TestDb db;
    fillShop();
    AddingLine = false; // as an earlier opening may have left it
    QPointer<TFactorOutEditForm> form = openNew(OfficialPerson);
    QVERIFY(AddingLine);
    QCOMPARE(PresetPersonId, qint64(0));
    QCOMPARE(child<ZvEdit>(form, "PersonFullNameEdit")->text(), QStringLiteral("علي رضايي"));
    QVERIFY(child<QCheckBox>(form, "OfficialCheck")->isChecked());
    QCOMPARE(child<ZvEdit>(form, "FactorNoEdit")->text(), QStringLiteral("1"));
    QCOMPARE(count("Factor"), 0); // nothing stored before the save
    QWidget *entry = child<QWidget>(form, "EntryPanel");
    QVERIFY(!entry->isEnabled());
    // Enter in the date goes to the goods and opens the entry panel.
    QTest::keyClick(child<QWidget>(form, "FactorDateEdit"), Qt::Key_Return);
    QVERIFY(entry->isEnabled());

    // Line 1: 3 x 33,333 at 10 %, Ctrl+Enter.
    enterLine(form, Pen, "3", "10", true);
    QCOMPARE(child<ZvEdit>(form, "StockEdit")->text(), QStringLiteral("10"));
    ctrlEnter(child<ZvEdit>(form, "DiscountEdit"));
    ZvGrid *grid = form->grid();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->value(0, "Takhfif").toLongLong(), qint64(9999));
    QCOMPARE(grid->value(0, "Tax").toLongLong(), qint64(9000));
    QVERIFY(child<ZvEdit>(form, "KalaNameEdit")->text().isEmpty());

    // Line 2 through Enter in the goods box, keypad Ctrl+Enter; more than the stock is refused first.
    enterLine(form, Book, "6", {}, false, true);
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"), true);
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(child<QLabel>(form, "InfoLabel")->text(), Invoices::Msg::NoStock);
    type(child<ZvEdit>(form, "QuantityEdit"), "2");
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"), true);
    QCOMPARE(grid->rowCount(), 2);

    // Line 3: a service; any quantity.
    enterLine(form, Repair, "40");
    QVERIFY(child<ZvEdit>(form, "StockEdit")->text().isEmpty());
    ctrlEnter(child<ZvEdit>(form, "PriceEdit"));
    QCOMPARE(grid->rowCount(), 3);

    // Up and Down keep the rows numbered 1..3.
    grid->setCurrentRow(2);
    form->moveUp();
    QCOMPARE(grid->value(1, "KalaOptionName").toString(), QStringLiteral("تعمير"));
    QCOMPARE(grid->value(1, "Row").toInt(), 2);
    form->moveDown();
    QCOMPARE(grid->value(2, "KalaOptionName").toString(), QStringLiteral("تعمير"));

    // Editing: a click loads the line in Rials; the rewrite keeps three lines.
    child<ZvCombo>(form, "DiscountUnitCombo")->setValue(QStringLiteral("2"));
    grid->setCurrentRow(0);
    emit grid->cellClicked(0, QStringLiteral("Details"));
    QCOMPARE(form->editedLine(), 0);
    QVERIFY(!AddingLine);
    QCOMPARE(child<ZvEdit>(form, "DiscountEdit")->text(), QStringLiteral("9,999"));
    QCOMPARE(child<ZvCombo>(form, "DiscountUnitCombo")->value(), QStringLiteral("1"));
    QCOMPARE(child<QPushButton>(form, "SaveRecordButton")->text(), QStringLiteral("ذخیره - Ctrl+Enter"));
    QCOMPARE(child<ZvEdit>(form, "StockEdit")->text(), QStringLiteral("10"));
    type(child<ZvEdit>(form, "QuantityEdit"), "4");
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->value(0, "Number").toLongLong(), qint64(4));
    QCOMPARE(grid->value(0, "Takhfif").toLongLong(), qint64(9999));
    QVERIFY(AddingLine);

    // A fourth line, loaded for editing and then deleted: the next store appends again.
    enterLine(form, Cable, "1");
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
    QCOMPARE(grid->rowCount(), 4);
    grid->setCurrentRow(3);
    form->detailsEdit();
    QTest::keyClick(grid->view(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(grid->rowCount(), 3);
    QVERIFY(AddingLine);
    QCOMPARE(form->editedLine(), -1);
    QCOMPARE(grid->footerText("Row"), QStringLiteral("3"));
    qint64 total = 0;
    for (const Invoices::InvoiceLine &line : form->invoice().lines)
      total += line.TotalPrice;
    QCOMPARE(grid->footerValue("TotalPrice").toLongLong(), total);

    // Ctrl+S stores header, lines and stock at once.
    QTest::keyClick(child<ZvEdit>(form, "CmntEdit"), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(form.isNull() || !form->isVisible());
    const qint64 id = lastFactorId();
    QCOMPARE(EditFactorId, id);
    QCOMPARE(LastSavedFactorId, id);
    QVERIFY(!IsNewFactor);
    QCOMPARE(count("FactorDetails"), 3);
    QCOMPARE(stockOf(Pen), qint64(6));
    QCOMPARE(stockOf(Book), qint64(3));
    QCOMPARE(TLib::ScalarQuery("SELECT FactorNo FROM Factor").toLongLong(), qint64(1));
    QVERIFY(consistencyProblems({{Pen, 10}, {Book, 5}, {Cable, 1000}}).isEmpty());

    // Opened again: the same lines and header, the entry panel ready.
    QPointer<TFactorOutEditForm> again = openExisting(id);
    QCOMPARE(again->grid()->rowCount(), 3);
    QCOMPARE(again->grid()->value(0, "Number").toLongLong(), qint64(4));
    QVERIFY(child<QCheckBox>(again, "OfficialCheck")->isChecked());
    QCOMPARE(child<ZvCombo>(again, "FactorTypeCombo")->value(), QStringLiteral("1"));
    QVERIFY(child<QWidget>(again, "EntryPanel")->isEnabled());
    // The stock box counts what this invoice already holds.
    again->grid()->setCurrentRow(0);
    again->detailsEdit();
    QCOMPARE(child<ZvEdit>(again, "StockEdit")->text(), QStringLiteral("10"));
    type(child<ZvEdit>(again, "QuantityEdit"), "10");
    ctrlEnter(child<ZvEdit>(again, "QuantityEdit"));
    QCOMPARE(again->grid()->value(0, "Number").toLongLong(), qint64(10));
    again->save();
    QCOMPARE(stockOf(Pen), qint64(0));
    QVERIFY(consistencyProblems({{Pen, 10}, {Book, 5}, {Cable, 1000}}).isEmpty());
  }

  void escOnNewAndEdited() {
    TestDb db;
    fillShop();
    QPointer<TFactorOutEditForm> form = openNew();
    QTest::keyClick(child<QWidget>(form, "FactorDateEdit"), Qt::Key_Return);
    enterLine(form, Pen, "2");
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
    QCOMPARE(form->grid()->rowCount(), 1);
    Seams::queueMessageAnswer(false);
    QTest::keyClick(form, Qt::Key_Escape);
    QVERIFY(form && form->isVisible());
    QCOMPARE(Seams::shownTexts().last(),
             QStringLiteral("در صورت بازگشت فاکتور حذف خواهد شد از حذف فاکتور اطمینان دارید؟"));
    Seams::queueMessageAnswer(true);
    QTest::keyClick(form, Qt::Key_Escape);
    QTRY_VERIFY(form.isNull() || !form->isVisible());
    QCOMPARE(count("Factor"), 0);
    QCOMPARE(count("FactorDetails"), 0);
    QCOMPARE(stockOf(Pen), qint64(10));
    QVERIFY(!IsNewFactor);
    QCOMPARE(EditFactorId, qint64(0));

    // A stored invoice: changed lines are dropped on Esc after the question; unchanged, no question.
    Invoices::Invoice inv = Invoices::NewInvoice(Invoices::Sale);
    Invoices::LineEntry e;
    e.kalaOptionId = Pen;
    e.kalaOptionName = QStringLiteral("خودكار");
    e.quantity = QStringLiteral("2");
    e.price = QStringLiteral("1000");
    QVERIFY(Invoices::EnterLine(inv, e).ok);
    QVERIFY(Invoices::SaveInvoice(inv).saved);
    QCOMPARE(stockOf(Pen), qint64(8));

    QPointer<TFactorOutEditForm> edited = openExisting(inv.header.FactorId);
    edited->grid()->setCurrentRow(0);
    edited->deleteLine();
    QCOMPARE(edited->grid()->rowCount(), 0);
    Seams::clear();
    Seams::queueMessageAnswer(true);
    QTest::keyClick(edited, Qt::Key_Escape);
    QTRY_VERIFY(edited.isNull() || !edited->isVisible());
    QCOMPARE(Seams::shownTexts().size(), 1);
    QCOMPARE(count("FactorDetails"), 1);
    QCOMPARE(stockOf(Pen), qint64(8));
    QCOMPARE(EditFactorId, qint64(0));

    QPointer<TFactorOutEditForm> untouched = openExisting(inv.header.FactorId);
    Seams::clear();
    QTest::keyClick(untouched, Qt::Key_Escape);
    QTRY_VERIFY(untouched.isNull() || !untouched->isVisible());
    QVERIFY(Seams::shownTexts().isEmpty());
  }

  void refusalsInTheWindow() {
    TestDb db;
    fillShop();
    QPointer<TFactorOutEditForm> form = openNew();
    // Saving without lines.
    form->save();
    QCOMPARE(Seams::shownTexts().last(), Invoices::Msg::NoLines);
    QVERIFY(form->isVisible());
    // An empty price and a bad tax rate are told in the window.
    QTest::keyClick(child<QWidget>(form, "FactorDateEdit"), Qt::Key_Return);
    enterLine(form, Pen, "1");
    child<ZvEdit>(form, "PriceEdit")->clear();
    form->saveRecord();
    QCOMPARE(child<QLabel>(form, "InfoLabel")->text(), Invoices::Msg::PriceEmpty);
    TLib::ExecSql("UPDATE Setting SET SettingValue = 'x' WHERE SettingName = 'TaxValue'");
    child<QCheckBox>(form, "OfficialCheck")->setChecked(true);
    QCOMPARE(child<QLabel>(form, "InfoLabel")->text(), Invoices::Msg::BadTaxValue);
    QVERIFY(!child<QCheckBox>(form, "OfficialCheck")->isChecked());
    // A number typed by hand that the pair already holds.
    TLib::ExecSql("UPDATE Setting SET SettingValue = '9' WHERE SettingName = 'TaxValue'");
    type(child<ZvEdit>(form, "PriceEdit"), "1000");
    form->saveRecord();
    QCOMPARE(form->grid()->rowCount(), 1);
    form->save();
    QCOMPARE(count("Factor"), 1);
    QPointer<TFactorOutEditForm> second = openNew();
    QCOMPARE(child<ZvEdit>(second, "FactorNoEdit")->text(), QStringLiteral("2"));
    QTest::keyClick(child<QWidget>(second, "FactorDateEdit"), Qt::Key_Return);
    enterLine(second, Repair, "1");
    second->saveRecord();
    child<ZvEdit>(second, "FactorNoEdit")->setFocus();
    type(child<ZvEdit>(second, "FactorNoEdit"), "1");
    child<ZvEdit>(second, "CmntEdit")->setFocus();
    QTRY_COMPARE(Seams::shownTexts().last(), Invoices::Msg::DuplicateNumber);
    QVERIFY(child<ZvEdit>(second, "FactorNoEdit")->text().isEmpty());
    second->save();
    QCOMPARE(TLib::ScalarQuery("SELECT MAX(FactorNo) FROM Factor").toLongLong(), qint64(2));
  }

  // Another program holds the write lock (here a second connection to the same
  // file): the save waits, then says so in Persian; nothing is stored and every
  // typed value stays for the next try, which stores it once the lock is gone.
  void saveWhileAnotherProgramWrites() {
    TestDb db;
    fillShop();
    const int wait = Transaction::writeLockWaitMs();
    Transaction::setWriteLockWaitMs(700); // the notice comes after 300 ms
    QPointer<TFactorOutEditForm> form = openNew(OfficialPerson);
    QTest::keyClick(child<QWidget>(form, "FactorDateEdit"), Qt::Key_Return);
    enterLine(form, Pen, "2");
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
    type(child<ZvEdit>(form, "CmntEdit"), "second try");
    // Any other refusal of the engine: a Persian message too, its words only in the log.
    TLib::ExecSql("CREATE TRIGGER FailFactor BEFORE INSERT ON Factor BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    QTest::keyClick(child<ZvEdit>(form, "CmntEdit"), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Seams::shownTexts().size(), 1);
    QVERIFY(Seams::shownTexts().first().startsWith(QStringLiteral("فاکتور ذخیره نشد")));
    QVERIFY(!Seams::shownTexts().first().contains(QStringLiteral("disk")));
    TLib::ExecSql("DROP TRIGGER FailFactor");
    Seams::clear();
    {
      QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("OtherProgram"));
      other.setDatabaseName(TConnectionForm::databasePath());
      QVERIFY(other.open());
      QSqlQuery hold(other);
      QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
      QVERIFY(hold.exec(QStringLiteral("UPDATE Setting SET SettingValue = SettingValue WHERE SettingName = 'TaxValue'")));

      QList<bool> notices; // the please-wait notice while the save waits
      Transaction::setWaitNotice([&notices](bool waiting) { notices << waiting; });
      QTest::keyClick(child<ZvEdit>(form, "CmntEdit"), Qt::Key_S, Qt::ControlModifier);
      Transaction::setWaitNotice({});
      QCOMPARE(notices, (QList<bool>{true, false}));
      QVERIFY(form && form->isVisible());
      const QString shown = Seams::shownTexts().value(0);
      QVERIFY2(shown.contains(QStringLiteral("برنامه دیگری")) && shown.contains(QStringLiteral("فاکتور ذخیره نشد")),
               qPrintable(shown));
      for (const QString &text : Seams::shownTexts())
        QVERIFY2(!text.contains(QStringLiteral("locked")) && !text.contains(QStringLiteral("database")),
                 qPrintable(text));
      QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
      other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("OtherProgram"));
    QCOMPARE(count("Factor"), 0);
    QCOMPARE(stockOf(Pen), qint64(10));
    QCOMPARE(form->grid()->rowCount(), 1);
    QCOMPARE(child<ZvEdit>(form, "CmntEdit")->text(), QStringLiteral("second try"));
    QCOMPARE(child<ZvEdit>(form, "PersonFullNameEdit")->text(), QStringLiteral("علي رضايي"));

    QTest::keyClick(child<ZvEdit>(form, "CmntEdit"), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(form.isNull() || !form->isVisible());
    QCOMPARE(count("Factor"), 1);
    QCOMPARE(TLib::ScalarQuery("SELECT Cmnt FROM Factor").toString(), QStringLiteral("second try"));
    QCOMPARE(stockOf(Pen), qint64(8));
    Transaction::setWriteLockWaitMs(wait);
  }

  // Another program on the same file saves or deletes the invoice while it is
  // open here: announced by a server, the window says so at once; the save is
  // refused with the reason, nothing of it is written, and the window keeps
  // what was typed.
  void invoiceChangedUnderTheEditor() {
    const struct {
      const char *otherSql;
      QString notice, refusal;
    } cases[] = {{"UPDATE Factor SET Cmnt = 'other station', RowVersion = RowVersion + 1 WHERE FactorId = ?",
                  Invoices::Msg::ChangedWhileOpen, Invoices::Msg::ChangedElsewhere},
                 {"DELETE FROM Factor WHERE FactorId = ?", Invoices::Msg::DeletedWhileOpen,
                  Invoices::Msg::DeletedElsewhere}};
    for (const auto &[otherSql, notice, refusal] : cases) {
      TestDb db;
      fillShop();
      const qint64 id = storeInvoice(Invoices::Sale, 0, Pen, "2", "33333");

      QPointer<TFactorOutEditForm> form = openExisting(id);
      type(child<ZvEdit>(form, "CmntEdit"), "typed here");
      {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("OtherProgram"));
        other.setDatabaseName(TConnectionForm::databasePath());
        QVERIFY(other.open());
        QSqlQuery write(other);
        QVERIFY(write.prepare(QString::fromLatin1(otherSql)));
        write.addBindValue(id);
        QVERIFY(write.exec());
        other.close();
      }
      QSqlDatabase::removeDatabase(QStringLiteral("OtherProgram"));
      emit ServerChanges::instance()->changed(QStringLiteral("Factor"));
      QTRY_COMPARE(child<QLabel>(form, "InfoLabel")->text(), notice);
      const qint64 penBefore = stockOf(Pen);
      Seams::clear();
      QTest::keyClick(child<ZvEdit>(form, "CmntEdit"), Qt::Key_S, Qt::ControlModifier);
      QCOMPARE(Seams::shownTexts(), QStringList{refusal});
      QVERIFY(form && form->isVisible());
      QCOMPARE(child<ZvEdit>(form, "CmntEdit")->text(), QStringLiteral("typed here"));
      QCOMPARE(form->grid()->rowCount(), 1);
      QCOMPARE(stockOf(Pen), penBefore);
      QCOMPARE(TLib::ScalarQuery("SELECT COUNT(*) FROM Factor WHERE Cmnt = 'typed here'").toInt(), 0);
      delete form;
    }
  }

  // A stray letter typed in the number box is dropped; the digits stay the number.
  void numberBoxKeepsItsDigits() {
    TestDb db;
    fillShop();
    QPointer<TFactorOutEditForm> form = openNew();
    ZvEdit *number = child<ZvEdit>(form, "FactorNoEdit");
    number->setFocus();
    type(number, "77x");
    child<ZvEdit>(form, "CmntEdit")->setFocus();
    QCOMPARE(number->text(), QStringLiteral("77"));
    QCOMPARE(form->invoice().header.FactorNo, qint64(77));
    QVERIFY(form->invoice().header.FactorNoTyped);
  }

  void customerAndPaidInvoice() {
    TestDb db;
    fillShop();
    QPointer<TFactorOutEditForm> form = openNew();
    auto *person = child<ZvEdit>(form, "PersonFullNameEdit");
    auto *official = child<QCheckBox>(form, "OfficialCheck");
    // Enter in the customer box opens the search; a legal entity with a national id makes it official.
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      auto *search = qobject_cast<TPersonSearchForm *>(modal);
      if (!search)
        qFatal("expected the customer search, got %s", qPrintable(modal->objectName()));
      search->grid()->locate(QStringLiteral("PersonId"), CompanyWithId);
      search->select();
    });
    QTest::keyClick(person, Qt::Key_Return);
    QVERIFY(driver.idle());
    QCOMPARE(person->text(), QStringLiteral("شركت نمونه"));
    QVERIFY(official->isChecked());
    QCOMPARE(form->invoice().header.PersonId, qint64(CompanyWithId));
    QCOMPARE(PresetPersonId, qint64(0));
    // A name typed by hand is no longer that customer.
    QTest::keyClicks(person, "x");
    QCOMPARE(form->invoice().header.PersonId, qint64(0));
    // What was typed is where the search starts, its customers already listed.
    person->setText(QStringLiteral("رضايي"));
    QString searched;
    QVariantList listed;
    driver.then([&](QWidget *modal) {
      auto *search = qobject_cast<TPersonSearchForm *>(modal);
      searched = search->searchEdit()->text();
      listed = columnOf(search->grid(), "PersonId");
      search->reject();
    });
    QTest::keyClick(person, Qt::Key_Return);
    QVERIFY(driver.idle());
    QCOMPARE(searched, QStringLiteral("رضايي"));
    QCOMPARE(listed, QVariantList{OfficialPerson});

    QTest::keyClick(child<QWidget>(form, "FactorDateEdit"), Qt::Key_Return);
    enterLine(form, Repair, "1");
    form->saveRecord();
    form->save();
    const qint64 id = lastFactorId();
    QVERIFY(TLib::ScalarQuery("SELECT PersonId FROM Factor WHERE FactorId = ?", {id}).isNull());

    // A paid invoice stays paid when saved again: its payments stay, and no question is asked.
    QVERIFY(Invoices::SetPaid(id, true));
    QPointer<TFactorOutEditForm> paid = openExisting(id);
    Seams::clear();
    paid->save();
    QCOMPARE(Seams::shownTexts().size(), 0);
    QCOMPARE(TLib::ScalarQuery("SELECT Pay FROM Factor WHERE FactorId = ?", {id}).toInt(), 1);
  }

  // An official sale of five lines, for the screenshot in the documents.
  // A scanner types the barcode and Enter: the line comes at once with 1, and
  // the next scan of it adds 1; a name typed with Enter opens the goods search on it.
  void scannedBarcodeAddsALine() {
    TestDb db;
    fillShop();
    TLib::ExecSql("UPDATE KalaOption SET BarCode = '5901234123457' WHERE KalaOptionId = 2");
    QPointer<TFactorOutEditForm> form = openNew();
    QTest::keyClick(child<QWidget>(form, "FactorDateEdit"), Qt::Key_Return);
    auto *goods = child<ZvEdit>(form, "KalaNameEdit");
    QVERIFY(goods->hasFocus());
    for (qint64 n = 1; n <= 2; ++n) {
      QTest::keyClicks(goods, "5901234123457");
      QTest::keyClick(goods, Qt::Key_Return);
      QCOMPARE(form->invoice().lines.size(), 1);
      QCOMPARE(form->invoice().lines[0].KalaOptionId, qint64(Book));
      QCOMPARE(form->invoice().lines[0].Number, n);
      QCOMPARE(form->invoice().lines[0].Price, qint64(250000));
      QVERIFY(goods->text().isEmpty());
      QVERIFY(goods->hasFocus());
    }
    // A code works as a barcode does.
    QTest::keyClicks(goods, "P-1");
    QTest::keyClick(goods, Qt::Key_Return);
    QCOMPARE(form->invoice().lines.size(), 2);
    QCOMPARE(form->invoice().lines[1].KalaOptionId, qint64(Pen));
    // Not a code: the goods search opens with the text in its box and lists what it finds.
    QString searched;
    int listed = -1;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
      auto *search = qobject_cast<TKalaSearchForm *>(modal);
      QVERIFY(search);
      searched = search->searchEdit()->text();
      listed = search->grid()->rowCount();
      search->grid()->locate(QStringLiteral("KalaOptionId"), Lamp);
      search->select();
    });
    goods->setText(QStringLiteral("چراغ"));
    QTest::keyClick(goods, Qt::Key_Return);
    QVERIFY(driver.idle());
    QCOMPARE(searched, QStringLiteral("چراغ"));
    QCOMPARE(listed, 1);
    QApplication::setActiveWindow(form);
    QCOMPARE(goods->text(), QStringLiteral("چراغ مطالعه"));
    QCOMPARE(child<ZvEdit>(form, "QuantityEdit")->text(), QStringLiteral("1"));
    delete form;
  }

  void screenshot() {
    const QString folder = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
      QSKIP("PELARIN_SCREENSHOT_DIR not set");
    TestDb db;
    fillShop();
    Startup::InstallScreenFonts(QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("Tools/Font")));
    QApplication::setFont(QFont(QStringLiteral("Vazirmatn"), 9));
    QPointer<TFactorOutEditForm> form = openNew(OfficialPerson);
    QTest::keyClick(child<QWidget>(form, "FactorDateEdit"), Qt::Key_Return);
    enterLine(form, Pen, "3", "10", true);
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
    enterLine(form, Book, "2", "5000");
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
    enterLine(form, Lamp, "1");
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
    enterLine(form, Cable, "12", "5", true);
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
    enterLine(form, Repair, "1");
    ctrlEnter(child<ZvEdit>(form, "QuantityEdit"));
    QCOMPARE(form->grid()->rowCount(), 5);
    child<ZvEdit>(form, "CmntEdit")->setText(QStringLiteral("تحويل در محل فروشگاه"));
    child<QCheckBox>(form, "NaghdPayCheck")->setChecked(true);
    enterLine(form, Delivery, "1");
    QApplication::processEvents();
    QVERIFY(form->grab().save(QDir(folder).filePath(QStringLiteral("invoice-editor.png"))));
    delete form; // freed here, with its children, before the shared sweep of top-level windows
  }
};

QTEST_MAIN(TestFactorOutEdit)
#include "tst_factoroutedit.moc"
