// The goods search: narrowing on every keystroke, title-click sorting, the
// choice handed back through the four result values, and Insert -> new option.
#include "catalogue/core/cataloguevalues.h"
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/testdb.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "invoices/kalasearchform.h"
#include "windowservices/dialogservices.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace CatalogueTest;

namespace {

void clickTitle(ZvGrid *grid, int column) {
  QHeaderView *header = grid->view()->horizontalHeader();
  // sectionViewportPosition already allows for horizontal scrolling. Half the width is added to
  // hit the middle of the title, away from the edges where a drag resizes the column: a start of
  // 400 and a width of 100 give 450.
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
}

// Group 1 "لوازم": goods 1 "يخچال" (options 1, 2); group 2 "ابزار": goods 2
// "دريل" (option 3); option 4 has no goods.
void fillCatalogue() {
  TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'لوازم'), (2, 'ابزار')");
  TLib::ExecSql("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (1, 1, 'يخچال'), (2, 2, 'دريل')");
  // The prices 300, 100, 200, 50 follow neither the ids nor the opening order, so a sort by price
  // always changes the list. Option 4 has a NULL goods id and shows how rows without goods are
  // treated.
  TLib::ExecSql(
      "INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, Price, Active) VALUES "
      "(1, 'سفيد', 1, 300, 1), (2, 'مشكي', 1, 100, 0), (3, 'صنعتي', 2, 200, 1), (4, 'بي نام', NULL, 50, 1)");
}

} // namespace

// The form hands its choice back through global variables, so the tests can read the result after
// the form is gone. Each test has its own database.
class TestKalaSearch : public CatalogueWindowTest {
  Q_OBJECT

  TKalaSearchForm *openSearch() {
    // The results start from recognisable values, so a test can tell what the form wrote from what
    // it left alone: an option id of -1 or a name of "unset" at the end means untouched.
    SelectedKalaId = 0;
    SelectedKalaOptionId = -1;
    SelectedKalaName = SelectedKalaOptionName = QStringLiteral("unset");
    auto *form = new TKalaSearchForm;
    showActive(form, "search");
    return form;
  }

private slots:
  void typingNarrowsByGoodsName() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaSearchForm> form = openSearch();
    ZvGrid *grid = form->grid();
    QCOMPARE(columnOf(grid, "KalaOptionId"), (QVariantList{4, 1, 2, 3})); // by group, then option name
    QCOMPARE(grid->displayText(1, "KalaGroupName"), QStringLiteral("لوازم"));
    QCOMPARE(grid->displayText(1, "KalaName"), QStringLiteral("يخچال"));

    // Every keystroke searches; the middle of a name is found. The Persian yeh
    // typed matches the Arabic yeh stored.
    QLineEdit *box = form->searchEdit();
    box->setFocus();
    typeText(box, QString::fromUtf8("\u06CC"));
    // The box itself holds the converted letter, so the text searched for has the same spelling as
    // the stored names.
    QCOMPARE(box->text(), QString::fromUtf8("\u064A"));
    // Both goods names contain the yeh, one at its start and one in the middle, so their three
    // options stay. Option 4 has no goods name to match and drops out.
    QCOMPARE(columnOf(grid, "KalaOptionId"), (QVariantList{1, 2, 3}));
    typeText(box, QStringLiteral("خ"));
    // The box now holds two letters that stand together only in the name of goods 1, which leaves
    // its options 1 and 2.
    QCOMPARE(columnOf(grid, "KalaOptionId"), (QVariantList{1, 2}));
    typeText(box, QStringLiteral("ز"));
    QCOMPARE(grid->rowCount(), 0);
    // Clearing the box by code also triggers a search; no key is needed.
    box->clear();
    // Emptied again: the option without goods stays out.
    QCOMPARE(columnOf(grid, "KalaOptionId"), (QVariantList{1, 2, 3}));
    typeText(box, QStringLiteral("ري"));
    QCOMPARE(columnOf(grid, "KalaOptionId"), (QVariantList{3}));
    // Down goes from the box to the list.
    QTest::keyClick(box, Qt::Key_Down);
    QVERIFY(grid->view()->hasFocus());
  }

  void titleClicksSortAscendingDescendingAscending() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaSearchForm> form = openSearch();
    ZvGrid *grid = form->grid();
    // This is the position of the price title in the header, counted from 0; it must follow any
    // change to the column order.
    const int priceColumn = 4;
    clickTitle(grid, priceColumn);
    // The marker is the field name followed by A for ascending or D for descending.
    QCOMPARE(grid->sortMarker(), QStringLiteral("Price:A"));
    QCOMPARE(columnOf(grid, "Price"), (QVariantList{50, 100, 200, 300}));
    clickTitle(grid, priceColumn);
    QCOMPARE(grid->sortMarker(), QStringLiteral("Price:D"));
    QCOMPARE(columnOf(grid, "Price"), (QVariantList{300, 200, 100, 50}));
    // The third click returns to ascending: there are two states in turn and no step back to the
    // unsorted order.
    clickTitle(grid, priceColumn);
    QCOMPARE(grid->sortMarker(), QStringLiteral("Price:A"));
    QCOMPARE(columnOf(grid, "Price"), (QVariantList{50, 100, 200, 300}));
  }

  void enterHandsTheRowBack_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");
    QTest::addColumn<qint64>("kalaId");
    QTest::addColumn<QString>("kalaName");
    QTest::addColumn<qint64>("optionId");
    QTest::addColumn<QString>("optionName");
    QTest::newRow("a goods option") << "دري" << 0 << qint64(2) << "دريل" << qint64(3) << "صنعتي";
    // No goods name matches, so there is no current row (-1). Enter still closes the form: both
    // ids become 0 and the goods name is emptied, while the option name keeps its starting value.
    QTest::newRow("empty list") << "هيچ" << -1 << qint64(0) << "" << qint64(0) << "unset";
    // Nothing is typed, so no search runs and option 4 is still in row 0. Its own name comes back
    // as the goods name, with both ids 0 and the option name untouched.
    QTest::newRow("option without goods") << "" << 0 << qint64(0) << "بي نام" << qint64(0) << "unset";
  }
  void enterHandsTheRowBack() {
    QFETCH(QString, typed);
    QFETCH(int, row);
    QFETCH(qint64, kalaId);
    QFETCH(QString, kalaName);
    QFETCH(qint64, optionId);
    QFETCH(QString, optionName);
    TestDb db;
    fillCatalogue();
    QPointer<TKalaSearchForm> form = openSearch();
    QLineEdit *box = form->searchEdit();
    box->setFocus();
    typeText(box, typed);
    QCOMPARE(form->grid()->currentRow(), row);
    QTest::keyClick(box, Qt::Key_Return);
    // After Enter the form may be deleted or merely hidden. A null QPointer covers the first case
    // and must be tested before the form is used.
    QVERIFY(!form || !form->isVisible());
    QCOMPARE(SelectedKalaId, kalaId);
    QCOMPARE(SelectedKalaName, kalaName);
    QCOMPARE(SelectedKalaOptionId, optionId);
    QCOMPARE(SelectedKalaOptionName, optionName);
  }

  void escapeReturnsWithoutAChoice() {
    TestDb db;
    fillCatalogue();
    // Opened as the invoice editor does: modal, answered by the driver.
    SelectedKalaId = 0;
    ModalDriver driver;
    // The step is registered before ShowDialog, which returns only after the dialog has closed.
    driver.then([](QWidget *modal) {
      auto *form = qobject_cast<TKalaSearchForm *>(modal);
      QVERIFY(form);
      form->grid()->view()->setFocus();
      // Moving to another row first makes sure that browsing alone does not count as a choice.
      QTest::keyClick(form->grid()->view(), Qt::Key_Down);
      QTest::keyClick(form->grid()->view(), Qt::Key_Escape);
    });
    TLib::ShowDialog(new TKalaSearchForm);
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenNames(), QStringList{"KalaSearchForm"});
    QCOMPARE(SelectedKalaId, qint64(0));
  }

  void insertCreatesAnOptionAndLandsOnIt() {
    TestDb db;
    fillCatalogue();
    // The preset goods id is what ties the new option to goods 2; the step below does not choose
    // any goods. The option id starts at 3, so finding 5 later shows that the save replaced it.
    PresetKalaId = 2;
    EditKalaOptionId = 3;
    QPointer<TKalaSearchForm> form = openSearch();
    // The box is still empty: the list must be read again all the same.
    QLineEdit *box = form->searchEdit();
    box->setFocus();
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("KalaOptionEditForm"));
      auto *name = modal->findChild<ZvEdit *>("KalaOptionNameEdit");
      name->setFocus();
      typeText(name, QStringLiteral("شارژي"));
      modal->findChild<ZvEdit *>("PriceEdit")->setText("750");
      modal->findChild<ZvEdit *>("NumberEdit")->setText("5");
      modal->findChild<QPushButton *>("SaveButton")->click();
    });
    QTest::keyClick(box, Qt::Key_Insert);
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenCount(), 1);
    QVERIFY(IsNewKalaOption);
    // Ids 1 to 4 are taken, so the saved option gets 5.
    QCOMPARE(EditKalaOptionId, qint64(5));
    QVERIFY(box->text().isEmpty());
    // Options 1, 2, 3 and 5 make the four rows. Option 4 was listed at opening but is gone after
    // the new read, as after any search.
    QCOMPARE(form->grid()->rowCount(), 4); // every option with goods, the new one too
    QCOMPARE(form->grid()->currentValue("KalaOptionId").toInt(), 5);
    // Enter is sent to the list this time; it hands the row back just as it does from the box.
    QTest::keyClick(form->grid()->view(), Qt::Key_Return);
    QCOMPARE(SelectedKalaId, qint64(2));
    QCOMPARE(SelectedKalaName, QStringLiteral("دريل"));
    QCOMPARE(SelectedKalaOptionId, qint64(5));
    QCOMPARE(SelectedKalaOptionName, QStringLiteral("شارژي"));
  }
};

QTEST_MAIN(TestKalaSearch)
#include "tst_kalasearch.moc"
