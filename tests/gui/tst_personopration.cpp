// The customer report: the list at opening, the filters as the user fills
// them (Enter searches, goods boxes that follow each other), ticks, the state
// switch of the ticked customers, the export (nothing ticked, cancelled,
// failed, written; the workbook read back), printing the ticked customers
// through the title dialog, the customer's file and the way home. With PELARIN_SCREENSHOT_DIR set,
// a picture of the print preview.
#include "common/appvalues.h"
#include "common/programfolder.h"
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/invoice_fixture.h"
#include "core/sheetcells.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"
#include "customers/core/customervalues.h"
#include "customers/personoprationform.h"
#include "gui/modaldriver.h"
#include "gui/person_fixture.h"
#include "invoices/core/invoice_store.h"
#include "report/reportpreviewform.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace CatalogueTest;
using namespace PersonTest;

namespace {

// Opening fills the list, so tests can tick rows straight away. The form has no parent, and
// callers watch it through a QPointer.
TPersonOprationForm *openReport() {
  auto *form = new TPersonOprationForm;
  form->resize(1300, 700);
  form->show();
  return form;
}

// Fires the action by its object name, without depending on where its button or menu entry sits.
// For an action that opens a window the call returns after that window has closed, so a
// ModalDriver must be ready beforehand.
void trigger(QWidget *form, const char *action) {
  child<QAction>(form, action)->trigger();
}

// A sale for the customer with one line of the option.
void sell(qint64 personId, qint64 option) { InvoiceFixture::storeInvoice(1, personId, option, "1", "1000"); }

// Customers 1..4 of the shop; 1 bought a pen (group 1), 3 a repair (group 2).
void fillShopWithSales() {
  // The shop comes first because the sales refer to its customers and goods. Customers 2 and 4 buy
  // nothing, which gives the goods filters someone to leave out.
  InvoiceFixture::fillShop();
  sell(1, InvoiceFixture::Pen);
  sell(3, InvoiceFixture::Repair);
}

} // namespace

// The report works on ticked rows, so most tests follow one path: fill the shop, open the form,
// tick rows by position, trigger an action by name, then look at the database, the file, the
// preview or the shown texts. Rows count from zero and the list opens by number, so row 0 is
// customer 1. State change, export and printing leave no ticks behind, so each further case ticks
// its rows again.
class TestPersonOpration : public CatalogueWindowTest {
  Q_OBJECT

private slots:
  // One form goes through all the filters. They stay in force until changed, so each part resets
  // its own before the next one starts.
  void opensWithEveryoneAndFilters() {
    TestDb db;
    fillShopWithSales();
    if (qEnvironmentVariableIsSet("PELARIN_SCREENSHOT_DIR")) { // the program's font, for the picture
      // The font is set before the form is built so that the picture shows it. If it cannot be
      // loaded the family list is empty and value(0) yields an empty name instead of failing.
      const int id = QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Regular.ttf"));
      QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 9));
    }
    QPointer<TPersonOprationForm> form = openReport();
    ZvGrid *grid = form->grid();
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 2, 3, 4}));
    QCOMPARE(child<QLabel>(form, "CountLabel")->text(), QStringLiteral("تعداد : 4"));
    QCOMPARE(grid->columns().size(), 14);
    if (const QString dir = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
      // One tick for the picture, taken back afterwards so that the later steps start without
      // ticks.
      grid->setTicked(1, true);
      form->grab().save(QDir(dir).filePath(QStringLiteral("customer-report.png")));
      grid->untickAll();
    }
    // Enter in a box searches.
    ZvEdit *name = child<ZvEdit>(form, "FullNameFilterEdit");
    type(name, QStringLiteral("شركت"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{3});
    QCOMPARE(child<QLabel>(form, "CountLabel")->text(), QStringLiteral("تعداد : 1"));
    // Clearing the box is enough here: the search started below by Insert reads all the filters
    // together.
    name->clear();
    // Legal entities with no invoice kind count as unofficial.
    choose(child<ZvCombo>(form, "KindCombo"), QStringLiteral("حقوقی"));
    choose(child<ZvCombo>(form, "FactorKindCombo"), QStringLiteral("غیر رسمی"));
    QTest::keyClick(grid, Qt::Key_Insert);
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{3, 4}));
    // The list spells this with the Arabic yeh and the combo above with the Persian one. The
    // comparison is exact, so the two literals must not be unified.
    QCOMPARE(grid->displayText(0, "RasmiOrNotStr"), QStringLiteral("غير رسمي"));
    // Both choices are lifted here, but the list follows at the next aFilterData.
    choose(child<ZvCombo>(form, "KindCombo"), QStringLiteral("همه"));
    choose(child<ZvCombo>(form, "FactorKindCombo"), QStringLiteral("همه"));
    // Goods: the group fills the goods, the goods fill the options.
    ZvCombo *kala = child<ZvCombo>(form, "KalaCombo");
    QCOMPARE(kala->count(), 1);
    choose(child<ZvCombo>(form, "KalaGroupCombo"), QStringLiteral("خدمات"));
    // Choosing a group takes the goods box from one entry to three, and choosing a goods item
    // below does the same kind of filling for the options.
    QCOMPARE(kala->count(), 3);
    trigger(form, "aFilterData");
    // Customer 3 has the only sale from this group, the repair. Customer 1 bought from the other
    // group.
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{3});
    choose(kala, QStringLiteral("تعمير"));
    ZvCombo *option = child<ZvCombo>(form, "KalaOptionCombo");
    QCOMPARE(option->count(), 2);
    choose(option, QStringLiteral("در محل"));
    trigger(form, "aFilterData");
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{3});
    // The group is changed while a goods item and an option of the old group are still chosen. If
    // that option stayed in force, the search would ask for a pen-group sale with a repair option
    // and find nobody instead of customer 1.
    choose(child<ZvCombo>(form, "KalaGroupCombo"), QStringLiteral("لوازم التحرير"));
    QCOMPARE(option->count(), 1); // the options of the old goods are gone
    trigger(form, "aFilterData");
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{1});
  }

  void ticksAndStateSwitch() {
    TestDb db;
    InvoiceFixture::fillShop();
    // Gives the switch one active and one inactive customer to work on, so that flipping can be
    // told from setting all to one value.
    TLib::ExecSql("UPDATE Person SET Active = 0 WHERE PersonId = 2");
    QPointer<TPersonOprationForm> form = openReport();
    ZvGrid *grid = form->grid();
    trigger(form, "aStateChange"); // nothing ticked
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("رکوردی انتخاب نشده.")});
    trigger(form, "aSelectAll");
    QCOMPARE(grid->tickedCount(), 4);
    trigger(form, "aDeselectAll");
    QCOMPARE(grid->tickedCount(), 0);
    grid->setTicked(0, true);
    grid->setTicked(1, true);
    trigger(form, "aStateChange");
    // The inner query sorts by number so that the joined text reads in customer order. Customer 1
    // goes from 1 to 0, customer 2 from 0 to 1, and the unticked 3 and 4 keep their 1.
    QCOMPARE(TLib::ScalarQuery("SELECT GROUP_CONCAT(Active) FROM (SELECT Active FROM Person ORDER BY PersonId)")
                 .toString(),
             QStringLiteral("0,1,1,1"));
    QCOMPARE(grid->tickedCount(), 0); // the list ran again
    // Read from the grid, so the list must show the new state and not just store it.
    QCOMPARE(grid->displayText(0, "ActiveStr"), QStringLiteral("غيرفعال"));
  }

  void exportTickedRows() {
    TestDb db;
    InvoiceFixture::fillShop();
    QTemporaryDir dir;
    QPointer<TPersonOprationForm> form = openReport();
    ZvGrid *grid = form->grid();
    trigger(form, "aExportExcel");
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("هیچ ردیفی انتخاب نشده است")});
    // Cancelled: no file, the label says so.
    grid->setTicked(0, true);
    grid->setTicked(2, true);
    // No file name was queued, which counts as the user cancelling the file dialog.
    trigger(form, "aExportExcel");
    QCOMPARE(form->lastExport().outcome, Customers::ExportResult::Cancelled);
    QCOMPARE(child<QLabel>(form, "InfoLabel")->text(), form->lastExport().message());
    QVERIFY(QDir(dir.path()).isEmpty());
    // The ticks go even when the export is cancelled, which is why the next cases set them anew.
    QCOMPARE(grid->tickedCount(), 0);
    // Failed: the reason is shown as an error.
    grid->setTicked(0, true);
    // The folder does not exist, so the file cannot be created and the export has to report a
    // reason.
    Seams::queueFileName(dir.filePath(QStringLiteral("no/such/folder/list")));
    trigger(form, "aExportExcel");
    QCOMPARE(form->lastExport().outcome, Customers::ExportResult::Failed);
    QVERIFY(!form->lastExport().reason.isEmpty());
    QVERIFY(Seams::shownTexts().last().contains(form->lastExport().reason));
    // Written: ".xlsx" added, the file named in the message.
    grid->setTicked(0, true);
    grid->setTicked(2, true);
    Seams::queueFileName(dir.filePath(QStringLiteral("list")));
    trigger(form, "aExportExcel");
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    QCOMPARE(form->lastExport().outcome, Customers::ExportResult::Written);
    QCOMPARE(form->lastExport().fileName, path);
    // The message shows the path with the platform's separators, while fileName keeps Qt's forward
    // slashes. The path is converted before comparing.
    QVERIFY(Seams::shownTexts().last().contains(QDir::toNativeSeparators(path)));
    QVERIFY(Seams::shownTexts().last().startsWith(QStringLiteral("فايل اکسل فقط از ردیف‌های انتخاب‌شده ساخته شد")));

    // Read back: a right-to-left sheet, customer numbers as numbers, codes as texts.
    const QString sheet = QString::fromUtf8(zipEntry(path, "xl/worksheets/sheet1.xml"));
    QVERIFY2(sheet.contains(QStringLiteral("rightToLeft=\"1\"")), qPrintable(sheet.left(400)));
    const QMap<QString, SheetCell> cells = sheetCells(path);
    // The flag tells text from number: true for headings, names and phone numbers, false for
    // customer numbers.
    const auto text = [](const QString &t) { return SheetCell{t, true, {}}; };
    // Row 1 holds the headings, row 2 customer 1 and row 3 customer 3. D2 must be text, because as
    // a number 09121234567 would lose its leading zero.
    for (const auto &[name, expected] :
         {std::pair{"A1", text(QStringLiteral("ش مشتری"))}, std::pair{"A2", SheetCell{"1", false, {}}},
          std::pair{"A3", SheetCell{"3", false, {}}}, std::pair{"B3", text(QStringLiteral("شركت نمونه"))},
          std::pair{"D2", text(QStringLiteral("09121234567"))}})
      QVERIFY2(cells.value(QLatin1String(name)) == expected, name);
    QVERIFY(!cells.contains(QStringLiteral("A4"))); // two rows only, then the footers (none here)
    // Customer 2 was not ticked, so the name may not turn up in any cell.
    for (const SheetCell &cell : cells)
      QVERIFY2(!cell.value.contains(QStringLiteral("مريم كريمي")), qPrintable(cell.value));
  }

  void printTickedCustomers() {
    TestDb db;
    InvoiceFixture::fillShop();
    // Both values are expected on the printed page further down, so they are set before the report
    // is made.
    CompanyName = QStringLiteral("فروشگاه نمونه");
    TodayDate = QStringLiteral("1405/09/24");
    // The shipped template in the program folder.
    QVERIFY(QDir(db.folder()).mkpath(QStringLiteral("Files/Reports")));
    // QFile::copy does not create folders, so the mkpath above has to come first.
    QVERIFY(QFile::copy(sourcePath(QStringLiteral("resources/reports/PersonOps.fr3")),
                        QDir(db.folder()).filePath(QStringLiteral("Files/Reports/PersonOps.fr3"))));
    ProgramFolder::setPath(db.folder());
    // A failed QVERIFY or QCOMPARE returns from the test at once. The guard resets the program
    // folder on that path too, so later tests do not inherit this one's folder.
    const auto restore = qScopeGuard([] { ProgramFolder::setPath(QString()); });
    if (qEnvironmentVariableIsSet("PELARIN_SCREENSHOT_DIR")) { // the program's font, for the picture
      const int id = QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Regular.ttf"));
      QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Bold.ttf"));
      QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 9));
    }
    QPointer<TPersonOprationForm> form = openReport();
    ZvGrid *grid = form->grid();
    trigger(form, "aPrintReport");
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("رکوردی انتخاب نشده.")});

    // "بازگشت" in the title dialog prints nothing.
    grid->setTicked(1, true);
    {
      // The inner block ends this driver before the second one below is set up, so the two never
      // wait for windows at the same time.
      ModalDriver driver;
      driver.then(ModalDriver::clickButton(QStringLiteral("ReturnButton")));
      trigger(form, "aPrintReport");
      // The title dialog is the single window seen, which proves that no preview opened.
      QCOMPARE(driver.seenNames(), QStringList{QStringLiteral("TReportOptionForm")});
    }
    QCOMPARE(grid->tickedCount(), 0);
    QCOMPARE(grid->rowCount(), 4);

    grid->setTicked(1, true);
    // Rows 1 and 3 are customers 2 and 4, the two names looked for on the page.
    grid->setTicked(3, true);
    // Declared outside the block because the preview and its report are read while open, and the
    // values are checked after it has closed.
    QStringList texts;
    int pages = 0;
    {
      ModalDriver driver;
      driver.then(ModalDriver::clickButton(QStringLiteral("PrintButton")));
      driver.then([&](QWidget *modal) {
        // If some other window appears the cast gives null, but it is still closed so that the
        // trigger can return. The page count then stays 0 and the check below fails.
        auto *preview = qobject_cast<TReportPreviewForm *>(modal);
        if (preview) {
          pages = preview->pageCount();
          texts = preview->report().pageTexts(0);
          if (const QString dir = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            preview->resize(900, 1360);
            child<QAction>(preview, "aZoomWidth")->trigger();
            // Lets the resize and the zoom take effect before the picture is taken.
            QApplication::processEvents();
            preview->grab().save(QDir(dir).filePath(QStringLiteral("customer-report-preview.png")));
          }
        }
        modal->close();
      });
      trigger(form, "aPrintReport");
      QVERIFY(!driver.timedOut());
      QCOMPARE(driver.seenCount(), 2);
    }
    QCOMPARE(pages, 1);
    const QString page = texts.join(QLatin1Char('\n'));
    // The page has the name in Persian letters, while the export test spells the same customer
    // with the Arabic yeh and kaf.
    QVERIFY2(page.contains(QStringLiteral("مریم کریمی")) && page.contains(QStringLiteral("فروشگاه بی شناسه")),
             qPrintable(page));
    QVERIFY(!page.contains(QStringLiteral("علي رضايي")));
    QVERIFY(page.contains(QStringLiteral("لیست مشتریان")));
    QVERIFY(page.contains(QStringLiteral("فروشگاه نمونه")));
    // TodayDate was set with Latin digits, and the page must print it in Persian ones.
    QVERIFY(page.contains(QStringLiteral("تاریخ چاپ : ۱۴۰۵/۰۹/۲۴")));
    QCOMPARE(grid->rowCount(), 4); // the full list is back
  }

  // A double-click opens the customer's file; Enter in the list searches; Esc goes home.
  void customerFileAndTheWayHome() {
    TestDb db;
    fillShopWithSales();
    HomeRecorder host;
    QPointer<TPersonOprationForm> form = openReport();
    ZvGrid *grid = form->grid();
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("PersonDocForm"));
      modal->close();
    });
    // Row 2 of the full list is customer 3, so this has to come before the name filter shortens
    // the list.
    doubleClickRow(grid, 2);
    QVERIFY(!driver.timedOut());
    QCOMPARE(DocPersonId, qint64(3));
    type(child<ZvEdit>(form, "FullNameFilterEdit"), QStringLiteral("شركت"));
    // In this list Enter runs the search with the text just typed, whereas in the customer list it
    // opens the customer's file.
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{3});
    QTest::keyClick(grid->view(), Qt::Key_Escape);
    QCOMPARE(host.homePages, 1);
  }
};

QTEST_MAIN(TestPersonOpration)
#include "tst_personopration.moc"
