// The customer list: the filters as the user fills them (quotes, "%" and "_"
// taken literally), typing that searches once it pauses, the selection count,
// deletes that go and deletes the database refuses, new, the customer's file
// opened modally, title-click sorting and the way home.
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/testdb.h"
#include "customers/core/customervalues.h"
#include "customers/personlistform.h"
#include "gui/modaldriver.h"
#include "gui/person_fixture.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/seams.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <functional>

using namespace CatalogueTest;
using namespace PersonTest;

namespace {

// The form has no parent. Callers hold it in a QPointer, which turns null if the form is
// destroyed. It is shown here because opening loads the list: tests read five rows without asking
// for a search. The size must leave the titles and rows on screen for the mouse clicks.
TPersonListForm *openList() {
  auto *form = new TPersonListForm;
  form->resize(1200, 600);
  form->show();
  return form;
}

// Clicks the middle of a title, clear of the edges where a drag would resize the column. A section
// starting at 80 and 200 wide is clicked at x = 180. The event goes to the header's viewport,
// which is where a scroll area receives its mouse input and what the section positions are
// measured from.
void clickTitle(ZvGrid *grid, int column) {
  QHeaderView *header = grid->view()->horizontalHeader();
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
}

} // namespace

// Each test builds its own TestDb and fills it before the form opens, since opening already reads
// the list. Results are read back from the grid, the Person table and the texts collected by
// Seams. Message answers and modal drivers must be set up before the click that needs them,
// because the click does not return until the question or window is dealt with.
class TestPersonList : public CatalogueWindowTest {
  Q_OBJECT

private slots:
  // An empty string leaves that filter unused. The ids are compared as a list, so a row fixes the
  // order of the customers as well as which ones are found.
  void filters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QVariantList>("ids");
    QTest::newRow("nothing: everyone by number") << "" << "" << "" << "" << "" << "" << QVariantList{1, 2, 3, 4, 5};
    QTest::newRow("one letter anywhere") << "ي" << "" << "" << "" << "" << "" << QVariantList{1, 2, 3};
    // Spelled with the Persian yeh U+06CC, while the row above and the last row use the Arabic yeh
    // U+064A. Both spellings have to find customer 1.
    QTest::newRow("typed Persian yeh") << "رضایی" << "" << "" << "" << "" << "" << QVariantList{1};
    QTest::newRow("percent") << "100%" << "" << "" << "" << "" << "" << QVariantList{2};
    // As an SQL wildcard this would match all five customers. Taken literally it finds customer 2,
    // whose name contains "100%".
    QTest::newRow("percent alone") << "%" << "" << "" << "" << "" << "" << QVariantList{2};
    // As a wildcard the underscore would match any single character and so every name that is not
    // empty. Literally it is found in "a_b", customer 5.
    QTest::newRow("underscore") << "_" << "" << "" << "" << "" << "" << QVariantList{5};
    QTest::newRow("double quotes") << "\"نور\"" << "" << "" << "" << "" << "" << QVariantList{4};
    QTest::newRow("apostrophe") << "'ماه" << "" << "" << "" << "" << "" << QVariantList{4};
    // Pasted unescaped into the statement, the apostrophe would end the string and OR 1=1 would
    // list everyone. As plain text it is part of no name, so the list is empty.
    QTest::newRow("SQL in the box is text") << "' OR 1=1 --" << "" << "" << "" << "" << "" << QVariantList{};
    QTest::newRow("code, with blanks") << "" << " 1234 " << "" << "" << "" << "" << QVariantList{1, 3};
    // The same 1234 as the row above, in the digits U+06F1 to U+06F4, so the same two customers
    // are expected.
    QTest::newRow("code, Persian digits") << "" << "\u06F1\u06F2\u06F3\u06F4" << "" << "" << "" << "" << QVariantList{1, 3};
    QTest::newRow("mobile") << "" << "" << "0912" << "" << "" << "" << QVariantList{1, 4};
    QTest::newRow("landline") << "" << "" << "" << "8877" << "" << "" << QVariantList{1, 3};
    // The two choices narrow each other: legal alone gives 2 and 4, and inactive then drops 2.
    QTest::newRow("legal, inactive") << "" << "" << "" << "" << "حقوقی" << "غیر فعال" << QVariantList{4};
    QTest::newRow("natural, active") << "" << "" << "" << "" << "حقیقی" << "فعال" << QVariantList{1, 5};
    // All six filters are joined by AND. The mobile part alone would also let customer 4 through,
    // and the legal/natural choice excludes that one.
    QTest::newRow("everything") << "علي" << "0012" << "0912" << "88" << "حقیقی" << "فعال" << QVariantList{1};
  }
  void filters() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, mobile);
    QFETCH(QString, phone);
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QFETCH(QVariantList, ids);
    TestDb db;
    fillPeople();
    QPointer<TPersonListForm> form = openList();
    type(child<ZvEdit>(form, "NameFilterEdit"), name);
    type(child<ZvEdit>(form, "NationalCodeFilterEdit"), code);
    type(child<ZvEdit>(form, "MobileFilterEdit"), mobile);
    type(child<ZvEdit>(form, "PhoneFilterEdit"), phone);
    // A combo is touched only when the row names a choice, so the empty rows test the state in
    // which the form opens.
    if (!kind.isEmpty())
      choose(child<ZvCombo>(form, "KindFilterCombo"), kind);
    if (!state.isEmpty())
      choose(child<ZvCombo>(form, "StateFilterCombo"), state);
    child<QPushButton>(form, "SearchButton")->click();
    // Filling the filters leaves a delayed search waiting. The button searches at once and must
    // also cancel that wait, or the list would run a second time later.
    QVERIFY(!form->searchPending());
    QCOMPARE(columnOf(form->grid(), "PersonId"), ids);
  }

  void typingSearchesOnceItPauses() {
    TestDb db;
    fillPeople();
    QPointer<TPersonListForm> form = openList();
    ZvGrid *grid = form->grid();
    QCOMPARE(grid->rowCount(), 5);
    // The list opens ordered by number, so row 3, counted from zero, is customer 4, the inactive
    // one.
    QCOMPARE(grid->displayText(3, "ActiveStr"), QStringLiteral("غیر فعال"));
    ZvEdit *name = child<ZvEdit>(form, "NameFilterEdit");
    type(name, QStringLiteral("قزوي"));
    // Nothing is searched while the keys come; the last text is searched after the pause.
    QVERIFY(form->searchPending());
    // Still the five rows of the opening list, which shows that the typed text has not been
    // applied yet.
    QCOMPARE(grid->rowCount(), 5);
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{3});
    // Enter in a filter searches at once.
    name->clear();
    type(name, QStringLiteral("شركت"));
    // Sent while the delayed search is still waiting. The pending flag must be down and the new
    // list in place as soon as the key returns, with no wait in between.
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!form->searchPending());
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{2});
    // A choice filter can be emptied again.
    ZvCombo *kind = child<ZvCombo>(form, "KindFilterCombo");
    // The name has to go first, otherwise "شركت" would still apply and customer 4 would be missing
    // from the legal entities.
    name->clear();
    choose(kind, QStringLiteral("حقوقی"));
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{2, 4}));
    // An empty text picks the blank entry, which lifts the filter and brings all five customers
    // back after the pause.
    choose(kind, QString());
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    QCOMPARE(grid->rowCount(), 5);
  }

  void selectionCountAndSorting() {
    TestDb db;
    fillPeople();
    QPointer<TPersonListForm> form = openList();
    ZvGrid *grid = form->grid();
    auto *count = child<QLabel>(form, "SelectedCountLabel");
    QCOMPARE(count->text(), QStringLiteral("انتخاب شده : 0"));
    QTableView *view = grid->view();
    // One cell index is enough because the Rows flag widens it to the whole row. The flags carry
    // no Clear, so successive calls add up: rows 0, 2 and 4 give a count of 3, and taking out row
    // 2 leaves 2.
    auto pick = [&](int row, QItemSelectionModel::SelectionFlags how) {
      view->selectionModel()->select(view->model()->index(row, 1), how | QItemSelectionModel::Rows);
    };
    pick(0, QItemSelectionModel::Select);
    pick(2, QItemSelectionModel::Select);
    pick(4, QItemSelectionModel::Select);
    QCOMPARE(count->text(), QStringLiteral("انتخاب شده : 3"));
    pick(2, QItemSelectionModel::Deselect);
    QCOMPARE(count->text(), QStringLiteral("انتخاب شده : 2"));

    const int nameColumn = 1;
    clickTitle(grid, nameColumn);
    QCOMPARE(grid->sortMarker(), QStringLiteral("PersonFullName:A"));
    QCOMPARE(columnOf(grid, "PersonId").first().toInt(), 5); // Latin first
    // A second click on the same title reverses the order, so customer 5, first when ascending,
    // must now be last.
    clickTitle(grid, nameColumn);
    QCOMPARE(grid->sortMarker(), QStringLiteral("PersonFullName:D"));
    QCOMPARE(columnOf(grid, "PersonId").last().toInt(), 5);
  }

  void deletes() {
    TestDb db;
    fillPeople();
    QPointer<TPersonListForm> form = openList();
    ZvGrid *grid = form->grid();
    QPushButton *remove = child<QPushButton>(form, "DeleteButton");

    // Answered No: nothing happens.
    grid->setCurrentRow(1);
    // Queued before the click, because the handler asks its question while click() is still
    // running.
    Seams::queueMessageAnswer(false);
    remove->click();
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("آيا از حذف این ردیف مطمئن هستيد ؟")});
    QCOMPARE(count("Person"), 5);

    // Customer 3 is on an invoice: the database refuses, nothing changes, no reason is given.
    Seams::clear();
    // Delete works on the current row, so the customer is made current first. The check also stops
    // the test if the row is not in the list.
    QVERIFY(grid->locate("PersonId", 3));
    Seams::queueMessageAnswer(true);
    remove->click();
    QCOMPARE(Seams::shownTexts(), (QStringList{QStringLiteral("آيا از حذف این ردیف مطمئن هستيد ؟"),
                                               QStringLiteral("امکان حذف ردیف مورد نظر وجود ندارد.")}));
    QCOMPARE(count("Person"), 5);
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 2, 3, 4, 5}));

    // Customer 2 goes.
    Seams::clear();
    QVERIFY(grid->locate("PersonId", 2));
    Seams::queueMessageAnswer(true);
    remove->click();
    // The question is the first text and the outcome the last, so last() reads the outcome.
    QCOMPARE(Seams::shownTexts().last(), QStringLiteral("ردیف مورد نظر حذف شد"));
    QCOMPARE(count("Person"), 4);
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 3, 4, 5}));

    // Gone meanwhile (another station): not reported as deleted.
    Seams::clear();
    QVERIFY(grid->locate("PersonId", 5));
    // Removed behind the form's back: the grid still shows customer 5 and the user can still
    // confirm. The delete then finds no row, which has to be told apart from a success.
    TLib::ExecSql("DELETE FROM Person WHERE PersonId = 5");
    Seams::queueMessageAnswer(true);
    remove->click();
    QCOMPARE(Seams::shownTexts().last(), QStringLiteral("امکان حذف ردیف مورد نظر وجود ندارد."));
    // The list is read again after this failure too, so the stale row disappears.
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 3, 4}));

    // An empty list asks nothing.
    Seams::clear();
    type(child<ZvEdit>(form, "NameFilterEdit"), QStringLiteral("هيچ کس"));
    // The button avoids waiting for the typing pause. No answer is queued for the delete that
    // follows, since no question may appear.
    child<QPushButton>(form, "SearchButton")->click();
    QCOMPARE(grid->rowCount(), 0);
    remove->click();
    QVERIFY(Seams::shownTexts().isEmpty());
  }

  void newCustomerLandsInTheList() {
    TestDb db;
    fillPeople();
    QPointer<TPersonListForm> form = openList();
    // A text no stored customer has, so the list is empty before the new one is entered.
    type(child<ZvEdit>(form, "NameFilterEdit"), QStringLiteral("تازه"));
    child<QPushButton>(form, "SearchButton")->click();
    QCOMPARE(form->grid()->rowCount(), 0);
    // A leftover number is planted so that the check inside the modal window proves the opener
    // reset it, and not that it merely happened to be 0.
    NewPersonId = 77;
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("PersonEditForm"));
      QCOMPARE(NewPersonId, qint64(0)); // the opener clears it
      // The new name contains the filter text "تازه", so the customer appears although the filter
      // stays in force.
      type(child<ZvEdit>(modal, "PersonFullNameEdit"), QStringLiteral("مشتري تازه"));
      child<QPushButton>(modal, "SaveButton")->click();
    });
    child<QPushButton>(form, "NewButton")->click();
    QVERIFY(!driver.timedOut());
    // The fixture holds customers 1 to 5, so the stored one gets number 6.
    QCOMPARE(NewPersonId, qint64(6));
    QCOMPARE(columnOf(form->grid(), "PersonId"), QVariantList{6}); // the filter still applies
    QCOMPARE(form->grid()->currentValue("PersonId").toInt(), 6);
  }

  // The button, Enter in the list and a double-click open the current customer's file.
  void customerFileOpensAndReturnGoesHome() {
    TestDb db;
    fillPeople();
    HomeRecorder host;
    QPointer<TPersonListForm> form = openList();
    // The text beside each action is the failure message, telling which of the three ways went
    // wrong. Row 2 of the double-click is customer 3, the same one the other two ways reach
    // through the current row.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"button", [&] { child<QPushButton>(form, "ShowDocButton")->click(); }},
        {"Enter", [&] { QTest::keyClick(form->grid()->view(), Qt::Key_Return); }},
        {"double-click", [&] { doubleClickRow(form->grid(), 2); }},
    };
    for (const auto &[way, open] : ways) {
      QVERIFY(form->grid()->locate("PersonId", 3));
      // Reset in every round, so the later check shows that this way of opening set the number and
      // not the round before.
      DocPersonId = 0;
      ModalDriver driver;
      QString shownName;
      driver.then([&](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("PersonDocForm"));
        // Read while the window is open, since it may be gone once open() returns.
        shownName = modal->findChild<QLabel *>("PersonNameLabel")->text();
        modal->close();
      });
      open();
      QVERIFY2(!driver.timedOut(), way);
      QCOMPARE(DocPersonId, qint64(3));
      QCOMPARE(shownName, QStringLiteral("مريم قزويني"));
      QCOMPARE(form->grid()->currentValue("PersonId").toInt(), 3); // the list keeps its place
    }
    // The Delete key asks as the command does.
    Seams::queueMessageAnswer(false);
    QTest::keyClick(form->grid()->view(), Qt::Key_Delete);
    // The texts were not cleared before, so a single entry also shows that opening the file three
    // times raised no message.
    QCOMPARE(Seams::shownTexts(), QStringList{QStringLiteral("آيا از حذف این ردیف مطمئن هستيد ؟")});
    QCOMPARE(count("Person"), 5);
    child<QPushButton>(form, "ReturnButton")->click();
    QCOMPARE(host.homePages, 1);
  }
};

QTEST_MAIN(TestPersonList)
#include "tst_personlist.moc"
