// The catalogue list: three grids reloaded by clicks, the keys acting on the
// focused grid, the editors opened from it and deletes refused by the database.
#include "catalogue/core/catalogue_store.h"
#include "catalogue/core/cataloguevalues.h"
#include "catalogue/kalalistform.h"
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/testdb.h"
#include "gui/catalogue_fixture.h"
#include "gui/modaldriver.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include "windowservices/dialogservices.h"
#include <QDialog>
#include <QtTest>

using namespace CatalogueTest;

namespace {

// A click on the first cell of the row.
void clickRow(ZvGrid *grid, int row) {
  // A table view receives mouse events on its viewport, and visualRect uses the viewport's
  // coordinates, so the click is sent there and not to the view. A row that does not exist has an
  // invalid rectangle, which the check catches before the click lands elsewhere.
  QTableView *view = grid->view();
  const QRect cell = view->visualRect(view->model()->index(row, 0));
  QVERIFY(cell.isValid());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void press(ZvGrid *grid, Qt::Key key) {
  // The list decides by focus which grid a key is meant for, so the focus is set before the key is
  // sent.
  grid->view()->setFocus();
  QTest::keyClick(grid->view(), key);
}

// Groups 1 "لوازم" (goods 1) and 2 "ابزار" (goods 2, 3); goods 1 has options 1
// and 2, goods 2 option 3, which an invoice line uses.
void fillCatalogue() {
  TLib::ExecSql("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'لوازم'), (2, 'ابزار')");
  TLib::ExecSql("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (1, 1, 'يخچال'), (2, 2, 'دريل'), "
                "(3, 2, 'اره')");
  // Option 1 has every column filled, option 2 is an inactive service with NULL for stock, unit
  // and barcode. Between them they cover both texts of each translated column and the empty
  // display.
  TLib::ExecSql(
      "INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, Price, Number, KalaOrKhadamat, "
      "VahedId, Active, BarCode) VALUES (1, 'سفيد', 1, 125000000, 4, 1, 1627, 1, '6260001'), "
      "(2, 'نصب', 1, 500000, NULL, 0, NULL, 0, NULL), (3, 'صنعتي', 2, 9000000, 2, 1, 1627, 1, NULL)");
  TLib::ExecSql(
      "INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorNo) VALUES (1, 1, 2, 1)");
  TLib::ExecSql(
      "INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId) VALUES (1, 1, 1, 3)");
}

} // namespace

// The grids form a chain: the group row decides which goods are shown, and the goods row which
// options. The tests follow that chain after clicks, saves and deletes, and read the outcome from
// the grids, the database and the coloured InfoLabel. Editors open as modal windows, so their
// steps are queued in a ModalDriver before the key that opens them; answers to questions are
// queued in Seams in the same way.
class TestKalaList : public CatalogueWindowTest {
  Q_OBJECT

  TKalaListForm *openList() {
    // The window has to be active, not just visible, because the key commands depend on which grid
    // has the focus.
    auto *form = new TKalaListForm;
    form->resize(1400, 600);
    showActive(form, "list");
    return form;
  }

private slots:
  void opensLinkedWithShownTexts() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaListForm> form = openList();
    QCOMPARE(form->windowTitle(), QStringLiteral("کالا و خدمات"));
    QCOMPARE(columnOf(form->groupGrid(), "KalaGroupId"), (QVariantList{1, 2}));
    // Nothing was clicked: the list opens on the first group and its first goods, hence goods 1
    // alone and options 1 and 2.
    QCOMPARE(columnOf(form->kalaGrid(), "KalaId"), (QVariantList{1}));
    ZvGrid *options = form->optionGrid();
    QCOMPARE(columnOf(options, "KalaOptionId"), (QVariantList{1, 2}));
    // columnOf gives the stored values, displayText what the user sees, here the price with
    // separators.
    QCOMPARE(options->displayText(0, "Price"), QStringLiteral("125,000,000"));
    QCOMPARE(options->displayText(0, "KalaOrKhadamatStr"), QStringLiteral("کالا"));
    QCOMPARE(options->displayText(1, "KalaOrKhadamatStr"), QStringLiteral("خدمات"));
    QCOMPARE(options->displayText(0, "ActiveStr"), QStringLiteral("فعال"));
    QCOMPARE(options->displayText(1, "ActiveStr"), QStringLiteral("غیر فعال"));
    QCOMPARE(options->displayText(0, "VahedName"), QStringLiteral("عدد"));
    QVERIFY(options->displayText(1, "VahedName").isEmpty()); // no unit row: shown empty
  }

  // Docked behind a window that sold some of it, the list shows the new stock
  // once that window has closed, on the option it stood on.
  void stockAfterAWindowOverItCloses() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaListForm> form = openList();
    // Registers the list as the docked window for the time of the test. The global is emptied
    // again at the end, so that it does not point to this form in later tests.
    DockedWindow = form;
    ZvGrid *options = form->optionGrid();
    // The second row is chosen because a reload that lost its place would most likely fall back to
    // the first, which could not be told from a kept position.
    options->setCurrentRow(1);
    QCOMPARE(options->displayText(0, "Number"), QStringLiteral("4"));
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      // Written straight to the table, past the list: the grid can learn of the new stock, 4 less
      // 3, only by reading the database again.
      TLib::ExecSql("UPDATE KalaOption SET Number = 1 WHERE KalaOptionId = 1"); // as a sale of three would
      modal->close();
    });
    auto *sale = new QDialog;
    sale->setObjectName(QStringLiteral("SaleDialog"));
    TLib::ShowDialog(sale);
    QVERIFY(driver.idle());
    // The reload may wait for the event loop, so the value is polled for a while instead of being
    // compared once.
    QTRY_COMPARE(options->displayText(0, "Number"), QStringLiteral("1"));
    QCOMPARE(options->currentRow(), 1);
    DockedWindow = nullptr;
  }

  void clicksReloadTheGridsToTheRight() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaListForm> form = openList();
    // Keys move the row but leave the goods of the group shown before.
    press(form->groupGrid(), Qt::Key_Down);
    QCOMPARE(form->groupGrid()->currentRow(), 1);
    QCOMPARE(columnOf(form->kalaGrid(), "KalaId"), (QVariantList{1}));
    // The Down key has already made this row current, so the click changes no row. The goods
    // reload all the same, which ties the reload to the click and not to the change of row.
    clickRow(form->groupGrid(), 1);
    QCOMPARE(columnOf(form->kalaGrid(), "KalaId"), (QVariantList{2, 3}));
    // One click refreshes both grids to the right: goods 2 come first in the group, and their one
    // option is 3.
    QCOMPARE(columnOf(form->optionGrid(), "KalaOptionId"), (QVariantList{3}));
    // The second row is goods 3, which have no options. The grid must be emptied, not left with
    // those of goods 2.
    clickRow(form->kalaGrid(), 1);
    QCOMPARE(form->optionGrid()->rowCount(), 0);
  }

  void deleteActsOnTheFocusedGrid() {
    TestDb db;
    fillCatalogue();
    TLib::ExecSql("DELETE FROM FactorDetails");
    QPointer<TKalaListForm> form = openList();
    form->optionGrid()->setCurrentRow(1);
    // The question comes up while the key press is being handled, so its answer has to be waiting
    // beforehand.
    Seams::queueMessageAnswer(true);
    press(form->optionGrid(), Qt::Key_Delete);
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("آیا از حذف مطمئن هستید؟")});
    QCOMPARE(Seams::shown().value(0).icon, int(ZvMsgType::Warning));
    // One option of three is gone and the goods are untouched: the key reached the focused grid
    // alone, although the other two have a current row as well.
    QCOMPARE(count("KalaOption"), 2);
    QCOMPARE(count("Kala"), 3);
    QVERIFY(!Catalogue::LoadOption(2));
    QCOMPARE(columnOf(form->optionGrid(), "KalaOptionId"), (QVariantList{1}));
    auto *info = child<QLabel>(form, "InfoLabel");
    QCOMPARE(info->text(), QStringLiteral("یک ردیف حذف شد."));
    QCOMPARE(info->palette().color(QPalette::WindowText), QColor(0, 128, 0));

    // Answered No: nothing happens.
    Seams::queueMessageAnswer(false);
    press(form->optionGrid(), Qt::Key_Delete);
    QCOMPARE(count("KalaOption"), 2);
    QCOMPARE(form->optionGrid()->rowCount(), 1);
  }

  // Each record chosen is still used by another: group 1 by goods 1, goods 1 by options 1 and 2,
  // option 3 by the invoice line.
  void refusedDeletesChangeNothing_data() {
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("row");
    QTest::newRow("group with goods") << "KalaGroupGrid"
                                      << "KalaGroup" << 0;
    QTest::newRow("goods with options") << "KalaGrid"
                                        << "Kala" << 0;
    QTest::newRow("option on an invoice") << "KalaOptionGrid"
                                          << "KalaOption" << 0;
  }
  void refusedDeletesChangeNothing() {
    QFETCH(QString, grid);
    QFETCH(QString, table);
    QFETCH(int, row);
    TestDb db;
    fillCatalogue();
    QPointer<TKalaListForm> form = openList();
    // Option 3 is not on show at the start. Clicking group 2 brings up goods 2 and with them this
    // option, as row 0.
    if (table == "KalaOption") {
      clickRow(form->groupGrid(), 1); // the goods of option 3
    }
    ZvGrid *target = form->findChild<ZvGrid *>(grid);
    target->setCurrentRow(row);
    const int rows = target->rowCount();
    const int before = count(qPrintable(table));
    // The question is answered Yes, so what stops the delete is the database and not the user.
    Seams::queueMessageAnswer(true);
    press(target, Qt::Key_Delete);
    QCOMPARE(count(qPrintable(table)), before);
    QCOMPARE(target->rowCount(), rows);
    // A refused delete must also leave the user's place alone: same number of rows, same current
    // row.
    QCOMPARE(target->currentRow(), row);
    auto *info = child<QLabel>(form, "InfoLabel");
    QVERIFY(info->isVisible());
    QCOMPARE(info->text(), QStringLiteral("امکان حذف وجود ندارد."));
    QCOMPARE(info->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  }

  // Enter on a focused button presses that button, not the list's Enter command.
  void enterOnAButtonPressesIt() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaListForm> form = openList();
    form->groupGrid()->setCurrentRow(1);
    auto *remove = child<QPushButton>(form, "KalaGroupDeleteButton");
    remove->setFocus();
    // No step is queued: the driver is here to count windows, and a group editor opened by mistake
    // would show up in seenCount().
    ModalDriver driver(1000);
    // Drops anything recorded while the list opened, so that the one message counted below is the
    // question of the delete button.
    Seams::clear();
    Seams::queueMessageAnswer(false);
    QTest::keyClick(remove, Qt::Key_Return);
    QCOMPARE(driver.seenCount(), 0); // no editor
    QCOMPARE(Seams::shown().size(), 1); // the delete's question, answered No
    QCOMPARE(count("KalaGroup"), form->groupGrid()->rowCount());
  }

  void enterEditsTheFocusedGroup() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaListForm> form = openList();
    form->groupGrid()->setCurrentRow(1);
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("KalaGroupForm"));
      ZvEdit *name = child<ZvEdit>(modal, "KalaGroupNameEdit");
      QCOMPARE(name->text(), QStringLiteral("ابزار"));
      name->setText(QStringLiteral("ابزار برقي"));
      QTest::keyClick(name, Qt::Key_Return);
    });
    // Blocks until the editor has closed, so the grid can be checked right after it. The edited
    // group must still be the current row, now with its new name.
    press(form->groupGrid(), Qt::Key_Return);
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenCount(), 1);
    QCOMPARE(form->groupGrid()->currentRow(), 1);
    QCOMPARE(form->groupGrid()->currentValue("KalaGroupName").toString(), QStringLiteral("ابزار برقي"));
    QCOMPARE(child<QLabel>(form, "InfoLabel")->text(), QStringLiteral("اطلاعات به‌روز رسانی شد."));
    QCOMPARE(count("KalaGroup"), 2);
  }

  void newGoodsInAnotherGroupAreShownThere() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaListForm> form = openList();
    ModalDriver driver;
    QString preset;
    driver.then([&preset](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("KalaEditForm"));
      auto *group = child<ZvCombo>(modal, "KalaGroupCombo");
      preset = group->value();
      const int index = group->findText(QStringLiteral("ابزار"));
      // Done in two parts as for a user's choice: setCurrentIndex changes the entry, and
      // activated, which Qt does not emit for a change made in code, tells the editor about it.
      group->setCurrentIndex(index);
      emit group->activated(index);
      auto *name = child<ZvEdit>(modal, "KalaNameEdit");
      name->setFocus();
      typeText(name, QStringLiteral("پيچ"));
      child<QPushButton>(modal, "SaveButton")->click();
    });
    press(form->kalaGrid(), Qt::Key_Insert);
    QVERIFY(!driver.timedOut());
    QCOMPARE(preset, QStringLiteral("1")); // the group selected in the list
    QCOMPARE(Catalogue::LoadKala(4)->KalaGroupId, qint64(2));
    // The list stood on group 1. It follows the new goods to group 2, reloads the goods there and
    // selects number 4, so the user sees what was just saved.
    QCOMPARE(form->groupGrid()->currentValue("KalaGroupId").toInt(), 2);
    QCOMPARE(columnOf(form->kalaGrid(), "KalaId"), (QVariantList{2, 3, 4}));
    QCOMPARE(form->kalaGrid()->currentValue("KalaId").toInt(), 4);
    QCOMPARE(form->optionGrid()->rowCount(), 0); // the new goods have no options yet
    QCOMPARE(child<QLabel>(form, "InfoLabel")->text(), QStringLiteral("اطلاعات ذخیره شد."));
  }

  void insertOnTheOptionsGridCreatesAnOptionOfTheCurrentGoods() {
    TestDb db;
    fillCatalogue();
    QPointer<TKalaListForm> form = openList();
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("KalaOptionEditForm"));
      QCOMPARE(child<ZvCombo>(modal, "KalaCombo")->value(), QStringLiteral("1"));
      child<ZvEdit>(modal, "KalaOptionNameEdit")->setText(QStringLiteral("مشكي"));
      // Given without separators. The grid still shows 130,000,000, as the grouping is made for
      // display and is not part of the stored value.
      child<ZvEdit>(modal, "PriceEdit")->setText(QStringLiteral("130000000"));
      child<ZvEdit>(modal, "NumberEdit")->setText(QStringLiteral("1"));
      child<QPushButton>(modal, "SaveButton")->click();
    });
    press(form->optionGrid(), Qt::Key_Insert);
    QVERIFY(!driver.timedOut());
    // Options 1 to 3 exist, so the new one gets 4. It appears after 1 and 2 because option 3
    // belongs to other goods, and it becomes the current row.
    QCOMPARE(columnOf(form->optionGrid(), "KalaOptionId"), (QVariantList{1, 2, 4}));
    QCOMPARE(form->optionGrid()->currentValue("KalaOptionId").toInt(), 4);
    QCOMPARE(form->optionGrid()->displayText(2, "Price"), QStringLiteral("130,000,000"));
  }

  void anEmptyCatalogue() {
    TestDb db;
    QPointer<TKalaListForm> form = openList();
    QCOMPARE(form->groupGrid()->rowCount(), 0);
    QCOMPARE(form->kalaGrid()->rowCount(), 0);
    QCOMPARE(form->optionGrid()->rowCount(), 0);
    // Edit and delete need a row; new goods open without a group.
    press(form->groupGrid(), Qt::Key_Return);
    press(form->groupGrid(), Qt::Key_Delete);
    // With no row to act on, neither key may ask a question or report an error.
    QVERIFY(Seams::shown().isEmpty());
    ModalDriver driver;
    // Starts with a text the combo cannot give, so an empty value at the end proves that the step
    // ran and found no group chosen.
    QString preset = "unset";
    driver.then([&preset](QWidget *modal) {
      preset = child<ZvCombo>(modal, "KalaGroupCombo")->value();
      child<QPushButton>(modal, "ReturnButton")->click();
    });
    press(form->kalaGrid(), Qt::Key_Insert);
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenNames(), QStringList{"KalaEditForm"});
    QVERIFY(preset.isEmpty());
    QCOMPARE(count("Kala"), 0);
    // Leaving the editor with return is no event to report, so the label has not appeared at all.
    QVERIFY(!child<QLabel>(form, "InfoLabel")->isVisible());
  }
};

QTEST_MAIN(TestKalaList)
#include "tst_kalalist.moc"
