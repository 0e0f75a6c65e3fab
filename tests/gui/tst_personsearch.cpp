// The customer search: the opening list by name, typing by name or national
// code (searched once the typing pauses), Enter hands the customer back, Esc
// returns no choice, Insert enters a customer even with its button hidden and
// lands on it.
#include "common/records.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "core/testdb.h"
#include "customers/core/customervalues.h"
#include "customers/personsearchform.h"
#include "gui/modaldriver.h"
#include "gui/person_fixture.h"
#include "windowservices/dialogservices.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace CatalogueTest;
using namespace PersonTest;

namespace {

// The globals are set before the form is built, so it can find them when it starts. -1 and "unset"
// are values the form does not return in these tests, so a result of 0 or an empty name shows that
// it really wrote its answer.
TPersonSearchForm *openSearch(bool hideNew = false) {
  PersonSearchHideNew = hideNew;
  SelectedPersonId = -1;
  SelectedPersonName = QStringLiteral("unset");
  auto *form = new TPersonSearchForm;
  form->show();
  return form;
}

} // namespace

// The form takes its input from PersonSearchHideNew and hands its answer back through
// SelectedPersonId and SelectedPersonName. The tests set these before opening, drive the form by
// keys and mouse, then read them again. Number 0 means nobody was chosen.
class TestPersonSearch : public CatalogueWindowTest {
  Q_OBJECT

private slots:
  void typingFindsByNameOrCode() {
    TestDb db;
    fillPeople();
    QPointer<TPersonSearchForm> form = openSearch();
    QCOMPARE(form->objectName(), QStringLiteral("PersonSearchForm"));
    ZvGrid *grid = form->grid();
    // Opening: by name (Latin before Persian letters here).
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->value(0, "PersonFullName").toString(), QStringLiteral("a_b"));
    // The expected name is read from the database, so the test checks the link from customer to
    // group without repeating the fixture's text.
    QCOMPARE(grid->displayText(1, "PersonGroupName"),
             TLib::ScalarQuery("SELECT PersonGroupName FROM PersonGroup WHERE PersonGroupId = 2").toString());
    QLineEdit *box = form->searchEdit();
    // Without an active window Qt reports no focus, as can happen when tests run without a
    // desktop, so that case is accepted.
    QVERIFY(box->hasFocus() || QApplication::focusWidget() == box || !QApplication::activeWindow());

    typeText(box, QStringLiteral("4567")); // part of two national codes
    QVERIFY(form->searchPending());
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 3})); // by number
    box->clear();
    typeText(box, QString::fromUtf8("۴۵۶۷")); // the same on a Persian keyboard
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 3}));
    box->clear();
    typeText(box, QString::fromUtf8("\u0642\u0632\u0648\u06CC")); // Persian yeh typed
    // The box itself replaces the Persian yeh U+06CC with the Arabic yeh U+064A while typing, so
    // the search compares the changed text.
    QCOMPARE(box->text(), QString::fromUtf8("\u0642\u0632\u0648\u064A"));
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{3});
    box->clear();
    typeText(box, QStringLiteral("%"));
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    QCOMPARE(columnOf(grid, "PersonId"), QVariantList{2});
    box->clear();
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    // Not the same as the opening list: that one goes by name and starts with "a_b", customer 5,
    // while this one goes by number.
    QCOMPARE(columnOf(grid, "PersonId"), (QVariantList{1, 2, 3, 4, 5})); // emptied: all, by number
    // Down goes from the box to the list.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QVERIFY(grid->view()->hasFocus());
  }

  void enterRightAfterTypingChoosesFromWhatWasTyped() {
    TestDb db;
    fillPeople();
    QPointer<TPersonSearchForm> form = openSearch();
    QLineEdit *box = form->searchEdit();
    box->setFocus();
    typeText(box, QStringLiteral("شركت"));
    // The form must first run the waiting search and then choose. Choosing from the list still on
    // screen would hand back a customer of the opening list, whose first row is customer 5,
    // instead of 2.
    QTest::keyClick(box, Qt::Key_Return); // before the pause is over
    // The form may hide or delete itself after a choice. The QPointer is tested first so that a
    // deleted form is not called.
    QVERIFY(!form || !form->isVisible());
    QCOMPARE(SelectedPersonId, qint64(2));
    QCOMPARE(SelectedPersonName, QStringLiteral("شركت 100% سهامي"));
  }

  // Text typed before the search opened is in its box, its customers listed at
  // once; a double-click on one chooses it.
  void startsFromTypedTextAndDoubleClickChooses() {
    TestDb db;
    fillPeople();
    // The globals are set by hand because openSearch() would show the form before the text is
    // given to it.
    PersonSearchHideNew = true;
    SelectedPersonId = -1;
    auto *form = new TPersonSearchForm;
    form->setSearchText(QStringLiteral("  شركت "));
    // The blanks around the typed text are cut off.
    QCOMPARE(form->searchEdit()->text(), QStringLiteral("شركت"));
    QVERIFY(!form->searchPending());
    QCOMPARE(columnOf(form->grid(), "PersonId"), QVariantList{2});
    form->show();
    // The rows need their place on screen before a double-click can be aimed at one.
    QTest::qWaitForWindowExposed(form);
    doubleClickRow(form->grid(), 0);
    // The plain pointer is used after the choice, so the form must only have closed here and not
    // deleted itself. The test deletes it at the end.
    QVERIFY(!form->isVisible());
    QCOMPARE(SelectedPersonId, qint64(2));
    delete form;
  }

  void enterOnAnEmptyListChoosesNobody() {
    TestDb db;
    fillPeople();
    QPointer<TPersonSearchForm> form = openSearch();
    QLineEdit *box = form->searchEdit();
    box->setFocus();
    typeText(box, QStringLiteral("هيچ کس"));
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    QTest::keyClick(box, Qt::Key_Return);
    // openSearch() had put -1 here, so 0 shows that Enter on an empty list really answers
    // "nobody".
    QCOMPARE(SelectedPersonId, qint64(0));
    QVERIFY(SelectedPersonName.isEmpty());
  }

  void escapeReturnsNoChoice() {
    TestDb db;
    fillPeople();
    // An earlier choice is left in place to see what Esc does to each of the two values.
    SelectedPersonId = 3;
    SelectedPersonName = QStringLiteral("قبلي");
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      auto *form = qobject_cast<TPersonSearchForm *>(modal);
      QVERIFY(form);
      form->grid()->view()->setFocus();
      // Moves within the list first, so that Esc is tried with a customer current and must still
      // not hand that one back.
      QTest::keyClick(form->grid()->view(), Qt::Key_Down);
      QTest::keyClick(form->grid()->view(), Qt::Key_Escape);
    });
    PersonSearchHideNew = true;
    TLib::ShowDialog(new TPersonSearchForm);
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenNames(), QStringList{"PersonSearchForm"});
    // The number is reset while the old name stays, so the number alone tells whether a choice was
    // made.
    QCOMPARE(SelectedPersonId, qint64(0));
    QCOMPARE(SelectedPersonName, QStringLiteral("قبلي")); // kept
  }

  void insertAddsACustomerEvenWithTheButtonHidden() {
    TestDb db;
    fillPeople();
    QPointer<TPersonSearchForm> form = openSearch(true);
    QVERIFY(!child<QPushButton>(form, "NewButton")->isVisible());
    QLineEdit *box = form->searchEdit();
    box->setFocus();
    // Narrows the list to one customer. The new name does not contain this text, so the form has
    // to drop it to show the new customer.
    typeText(box, QStringLiteral("قز"));
    QVERIFY(waitUntil([&] { return !form->searchPending(); }));
    QCOMPARE(form->grid()->rowCount(), 1);
    // Made ready before Insert is pressed, because the key press returns only after the edit
    // window has closed.
    ModalDriver driver;
    driver.then([](QWidget *modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("PersonEditForm"));
      type(child<ZvEdit>(modal, "PersonFullNameEdit"), QStringLiteral("زهرا نو"));
      child<QPushButton>(modal, "SaveButton")->click();
    });
    QTest::keyClick(box, Qt::Key_Insert);
    QVERIFY(!driver.timedOut());
    QCOMPARE(driver.seenCount(), 1);
    QCOMPARE(NewPersonId, qint64(6));
    QVERIFY(box->text().isEmpty());
    QCOMPARE(form->grid()->rowCount(), 6); // every customer again, the new one too
    QCOMPARE(form->grid()->currentValue("PersonId").toInt(), 6);
    // The new customer is already current, so Enter hands back number 6 without searching again.
    QTest::keyClick(form->grid()->view(), Qt::Key_Return);
    QCOMPARE(SelectedPersonId, qint64(6));
    QCOMPARE(SelectedPersonName, QStringLiteral("زهرا نو"));
  }

  void insertWithNothingStoredKeepsTheList() {
    TestDb db;
    fillPeople();
    QPointer<TPersonSearchForm> form = openSearch();
    ModalDriver driver;
    // Esc leaves the edit window without saving. NewPersonId is then 0, and the search form stays
    // open with its five customers.
    driver.then(ModalDriver::pressKey(Qt::Key_Escape));
    QTest::keyClick(form->searchEdit(), Qt::Key_Insert);
    QVERIFY(!driver.timedOut());
    QCOMPARE(NewPersonId, qint64(0));
    QCOMPARE(form->grid()->rowCount(), 5);
    QVERIFY(form->isVisible());
  }
};

QTEST_MAIN(TestPersonSearch)
#include "tst_personsearch.moc"
