// The data grid: title-click sorting, footers, ticks, the row detail panel, the
// search panel, export of ticked rows and the refresh that keeps its place.
#include "controls/zvgrid.h"
#include "core/sheetcells.h"
#include "core/testdb.h"
#include "core/ziptestfiles.h"
#include "gui/modaldriver.h"

#include "common/records.h"
#include "common/zverror.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives the data grid as a user would, with mouse clicks, key presses and typed searches, and
// compares what it then shows, sums and exports with values worked out by hand. The helpers build
// a grid from fixed rows and turn a field name or a shown row into a click point, so the tests
// don't depend on column positions. Rows come from memory through setRows(), or from a temporary
// table through open() where refresh or reading is tested. Most expectations name records by their
// number fields, because a row index changes meaning after a sort or a search. Tests that click
// with the mouse first wait until the window is exposed.
const QString kName = QStringLiteral("PersonFullName");

// Five invoices; the names are kept in the stored (Arabic yeh and kaf) forms.
QVector<QVariantList> invoiceRows() {
  // The amounts are out of order on purpose: 7000, 1000, 2500, 10000, 40000. An ascending sort
  // gives invoices 2, 3, 1, 4, 5, so a sort that did nothing shows up. They add up to 60,500,
  // which the tick and footer tests rely on; changing an amount here changes expected values in
  // several tests.
  return {
      {1, 101, QStringLiteral("1403/01/05"), QStringLiteral("كامران احمدي"), qint64(7000), 1},
      {2, 102, QStringLiteral("1403/02/11"), QStringLiteral("آرش بهرامي"), qint64(1000), 0},
      {3, 103, QStringLiteral("1403/02/20"), QStringLiteral("ژاله پرتوي"), qint64(2500), 1},
      {4, 104, QStringLiteral("1403/03/01"), QStringLiteral("بهرام گلزار"), qint64(10000), 0},
      {5, 105, QStringLiteral("1403/03/09"), QStringLiteral("ياسر نوري"), qint64(40000), 0},
  };
}
// Names the values of invoiceRows() by position, so both must keep the same order. PayStr is
// missing because the grid calculates it from Pay.
const QStringList kFields = {"FactorId", "FactorNo", "FactorDate", "PersonFullName", "TotalPrice", "Pay"};

// FactorId and Pay have no column here, yet the tests and the calculated field still read them by
// name from the row. PayStr is the one column that refuses sorting, which the warning test needs.
QVector<ZvGridColumn> invoiceColumns() {
  return {
      ZvGridColumn("FactorNo", QStringLiteral("ش فاکتور"), 80).withFooter(ZvFooterKind::Count),
      ZvGridColumn("FactorDate", QStringLiteral("تاریخ"), 90),
      ZvGridColumn("PersonFullName", QStringLiteral("مشتری"), 160),
      ZvGridColumn("TotalPrice", QStringLiteral("مبلغ کل"), 110).withFormat("#,##0").withFooter(ZvFooterKind::Sum),
      ZvGridColumn("PayStr", QStringLiteral("وضعیت پرداخت"), 110).notSortable(),
  };
}

// A shown grid of the five invoices, right to left as in the program.
std::unique_ptr<ZvGrid> invoiceGrid() {
  // The size matters to the mouse helpers: the five rows and the clicked titles have to lie inside
  // the viewport, or a click at their computed position would miss them.
  auto grid = std::make_unique<ZvGrid>();
  grid->addCalcField("PayStr", [](const ZvGridRecord &r) {
    return r.intValue("Pay") ? QStringLiteral("پرداخت شده") : QStringLiteral("پرداخت نشده");
  });
  grid->setColumns(invoiceColumns());
  grid->setRows(kFields, invoiceRows());
  grid->resize(760, 320);
  grid->show();
  return grid;
}

// Reads by shown row, so the list reflects the present sort and search and not the order in which
// the rows were set.
QVariantList column(const ZvGrid &grid, const QString &field) {
  QVariantList values;
  for (int r = 0; r < grid.rowCount(); ++r)
    values << grid.value(r, field);
  return values;
}

// A real mouse click on the header. columnOfField() finds the position among the set columns and
// modelColumn() turns it into the header section, which also counts lead columns such as the tick
// boxes. The middle of the section is used to stay off its edges, where a press would start a
// resize.
void clickTitle(ZvGrid &grid, const QString &field) {
  QHeaderView *header = grid.view()->horizontalHeader();
  const int section = grid.model()->modelColumn(grid.model()->columnOfField(field));
  const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The click is placed half a normal row height below the top of the cell, not at its centre. A row
// with an open detail panel is taller by the whole panel, so its centre can lie under the panel
// and the click would not reach the cell.
void clickCell(ZvGrid &grid, int row, int modelColumn, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTableView *view = grid.view();
  const QRect r = view->visualRect(grid.model()->index(row, modelColumn));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, QPoint(r.center().x(), r.top() + grid.rowHeight() / 2));
}

// Collects the grid's messages for as long as it lives. The constructor swaps the hook and keeps
// the earlier one, and the destructor puts that back, so recorders may be nested as long as they
// end in reverse order. The hook captures this, so the object must stay where it was made.
class MessageRecorder {
public:
  MessageRecorder() {
    m_previous = ZvGrid::setMessageHook([this](QWidget *, const QString &t) { texts << t; });
  }
  ~MessageRecorder() { ZvGrid::setMessageHook(m_previous); }
  QStringList texts;

private:
  ZvGrid::MessageHook m_previous;
};

} // namespace

// Qt Test calls initTestCase() first and then the private slots in the order they are declared. A
// slot ending in _data fills the table for the test of the same name, which then runs once per row
// of it.
class TstZvGrid : public QObject {
  Q_OBJECT
private slots:
  // Set for the whole application before a grid exists, so the widgets made later inherit the
  // mirrored layout.
  void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

  void titleClicksSortAscendingThenDescending();
  void persianTextOrder_data();
  void persianTextOrder();
  void unsortableColumnWarnsAndKeepsOrder();
  void footersFollowRefreshAndSearch();
  void ticksCountAndSum();
  void detailPanelHeights_data();
  void detailPanelHeights();
  void searchPanelFilters_data();
  void searchPanelFilters();
  void multiSelectionCount();
  void exportTickedRows();
  void refreshKeepsRecordInVisibleRow_data();
  void refreshKeepsRecordInVisibleRow();
  void sortAndSearchCombined_data();
  void sortAndSearchCombined();
  void searchAndSortSurviveRefresh();
  void largeColumnsKeepTheirValues();
  void sampleGridLayout();
};

// Invoice 102 has the smallest amount, so it moves from row 1 to row 0 when ascending and to row 4
// when descending. Checking the current record by its number shows that it follows the data and
// not the row index.
void TstZvGrid::titleClicksSortAscendingThenDescending() {
  auto grid = invoiceGrid();
  QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
  grid->setCurrentRow(1); // invoice 102 stays current through the sorts
  // These are ints while the grid holds 64-bit amounts; QVariant compares the two by value, so the
  // lists can be equal.
  const QVariantList ascending = {1000, 2500, 7000, 10000, 40000};
  QVariantList descending = ascending;
  std::reverse(descending.begin(), descending.end());

  struct Step {
    QString marker;
    QVariantList order;
  };
  // The third click must lead back to ascending: the title switches between two states and has no
  // unsorted one in between.
  const Step steps[] = {{"TotalPrice:A", ascending}, {"TotalPrice:D", descending}, {"TotalPrice:A", ascending}};
  for (const Step &step : steps) {
    clickTitle(*grid, "TotalPrice");
    QCOMPARE(grid->sortMarker(), step.marker);
    QCOMPARE(column(*grid, "TotalPrice"), step.order);
    QCOMPARE(grid->currentValue("FactorNo").toInt(), 102);
    QCOMPARE(grid->view()->horizontalHeader()->sortIndicatorOrder(),
             step.marker.endsWith(":D") ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  // Another column starts ascending again.
  clickTitle(*grid, "FactorDate");
  // Dates are zero-padded text, year first, so text order is also date order and 1403/01/05
  // (invoice 101) comes first.
  QCOMPARE(grid->sortMarker(), QStringLiteral("FactorDate:A"));
  QCOMPARE(grid->value(0, "FactorNo").toInt(), 101);
}

// Peh, cheh, zheh and gaf lie outside the run of the basic Arabic letters in Unicode, so comparing
// plain character codes would put them after yeh. The first row fails with such a comparison:
// پرويز has to come between بهرام and ترانه.
void TstZvGrid::persianTextOrder_data() {
  QTest::addColumn<QStringList>("names");
  // Expected order; the grid reads them reversed.
  QTest::newRow("alphabet with Persian letters") << QStringList{
      "آرش", "احمد", "بهرام", "پرويز", "ترانه", "جواد", "چنگيز", "ژاله", "سارا", "كامران", "گلناز", "مريم",
      "ياسر"};
  // With both forms of a letter taken as one, the first name is the beginning of the second and
  // the third the beginning of the fourth, so the shorter of each pair comes first.
  QTest::newRow("Arabic and Persian yeh/kaf sort alike")
      << QStringList{QString::fromUtf16(u"\u0639\u0644\u064A"), QString::fromUtf16(u"\u0639\u0644\u06CCا"),
                     QString::fromUtf16(u"\u0643\u0627"), QString::fromUtf16(u"\u06A9\u0627\u0631")};
  // Read as digits, ۱۲ is 12 and comes before 13. By character code the Persian digits would
  // follow both the Latin and the Persian letters.
  QTest::newRow("digits, then Latin, then Persian; Persian digits as digits")
      << QStringList{"۱۲", "13", "Ali", "آب"};
}

// The rows go in backwards, so a sort that leaves them alone cannot pass. The grid is never shown:
// its own clickTitle() takes a field name and needs no header geometry.
void TstZvGrid::persianTextOrder() {
  QFETCH(QStringList, names);
  ZvGrid grid;
  grid.setColumns({ZvGridColumn("Name", "نام")});
  QVector<QVariantList> rows;
  for (auto it = names.crbegin(); it != names.crend(); ++it)
    rows << QVariantList{*it};
  grid.setRows({"Name"}, rows);
  grid.clickTitle("Name");
  QStringList shown;
  for (const QVariant &v : column(grid, "Name"))
    shown << v.toString();
  QCOMPARE(shown, names);
}

// The grid is sorted by TotalPrice first so that there is an order, a marker and a header arrow to
// lose. The arrow is checked apart from the marker because the header keeps it as its own state.
void TstZvGrid::unsortableColumnWarnsAndKeepsOrder() {
  auto grid = invoiceGrid();
  QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
  grid->clickTitle("TotalPrice");
  const QVariantList before = column(*grid, "FactorNo");
  {
    // The recorder lives in its own block: it has to give the earlier hook back before the second
    // half of the test, where the same warning must arrive through the program's presenter.
    MessageRecorder messages;
    clickTitle(*grid, "PayStr");
    QCOMPARE(messages.texts, QStringList{ZvGrid::unsortableMessage()});
    QCOMPARE(ZvGrid::unsortableMessage(), QStringLiteral("!!!امكان مرتب‌سازي بر اساس اين فيلد وجود ندارد"));
  }
  QCOMPARE(column(*grid, "FactorNo"), before);
  QCOMPARE(grid->sortMarker(), QStringLiteral("TotalPrice:A"));
  QCOMPARE(grid->view()->horizontalHeader()->sortIndicatorSection(),
           grid->model()->modelColumn(grid->model()->columnOfField("TotalPrice")));

  // In the program the warning is the program's own message (a warning with Ok), through its seams.
  TLib::InstallMessagePresenter();
  Seams::setTestMode(true);
  // Emptying the record right before the click makes the comparison below an exact one: one
  // message, and none left from before.
  Seams::clear();
  grid->clickTitle("PayStr");
  QCOMPARE(Seams::shownTexts(), QStringList{ZvGrid::unsortableMessage()});
  QCOMPARE(Seams::shown().at(0).kind, Seams::Shown::Message);
  QCOMPARE(Seams::shown().at(0).icon, int(ZvMsgType::Warning));
  Seams::setTestMode(false);
}

// TestDb is opened before the first statement and stays alive to the end, since a temporary table
// belongs to the connection that made it. The grid has to read through that same connection to see
// GridRows.
void TstZvGrid::footersFollowRefreshAndSearch() {
  TestDb db;
  TLib::ExecSql("CREATE TEMP TABLE GridRows (FactorNo INTEGER, PersonFullName TEXT, TotalPrice BIGINT)");
  const QString insert = "INSERT INTO GridRows VALUES (?, ?, ?)";
  TLib::ExecSql(insert, {1, QStringLiteral("آرش"), 1500});
  TLib::ExecSql(insert, {2, QStringLiteral("بهرام"), 2500000});
  TLib::ExecSql(insert, {3, QStringLiteral("بهنام"), QVariant()}); // a NULL amount adds nothing

  ZvGrid grid;
  grid.setColumns({ZvGridColumn("FactorNo", "ش").withFooter(ZvFooterKind::Count),
                   ZvGridColumn("PersonFullName", "نام"),
                   ZvGridColumn("TotalPrice", "مبلغ").withFormat("#,##0").withFooter(ZvFooterKind::Sum)});
  // The bound 0 keeps positive amounts, and IS NULL lets the third row in. That gives three rows
  // and 1,500 + 2,500,000 = 2,501,500.
  grid.open("SELECT * FROM GridRows WHERE TotalPrice IS NULL OR TotalPrice > ?", {0});
  QCOMPARE(grid.footerValue("FactorNo").toLongLong(), 3);
  QCOMPARE(grid.footerText("TotalPrice"), QStringLiteral("2,501,500"));

  // Row 4 with -1000 fails the condition, so the count stays at 3 if the refresh binds the 0
  // again. Row 1 falls from 1500 to 500, and the sum becomes 2,500,500.
  TLib::ExecSql(insert, {4, QStringLiteral("پرويز"), -1000});
  TLib::ExecSql("UPDATE GridRows SET TotalPrice = 500 WHERE FactorNo = 1");
  // The spy is made after open(), so the one signal it counts belongs to refresh().
  QSignalSpy loaded(&grid, &ZvGrid::dataLoaded);
  grid.refresh(); // runs the same statement with the same bound value
  QCOMPARE(loaded.count(), 1);
  QCOMPARE(grid.footerValue("FactorNo").toLongLong(), 3);
  QCOMPARE(grid.footerText("TotalPrice"), QStringLiteral("2,500,500"));

  // Footers count and sum the rows the search leaves.
  grid.setSearchText(QStringLiteral("به"));
  // The search text occurs in بهرام and بهنام but not in آرش. Two rows are left, and since بهنام
  // has the NULL amount the sum is 2,500,000.
  QCOMPARE(grid.footerValue("FactorNo").toLongLong(), 2);
  QCOMPARE(grid.footerText("TotalPrice"), QStringLiteral("2,500,000"));
  grid.setSearchText(QString());
  QCOMPARE(grid.footerValue("FactorNo").toLongLong(), 3);

  // A failing statement leaves the rows as they were.
  QVERIFY_THROWS_EXCEPTION(ZvError, grid.open("SELECT * FROM NoSuchTable"));
  QCOMPARE(grid.rowCount(), 3);
}

// Each change of the ticks reports a count and a sum through tickedChanged; the last signal is
// compared with what the grid answers directly. The sum follows the field given to
// setTickSumField().
void TstZvGrid::ticksCountAndSum() {
  auto grid = invoiceGrid();
  grid->setTickBoxes(true);
  grid->setTickSumField("TotalPrice");
  QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
  QSignalSpy ticked(grid.get(), &ZvGrid::tickedChanged);

  // The invoices of 1,000, 2,500 and 10,000 Rials, ticked with the mouse.
  const int tickColumn = grid->model()->tickColumn();
  // Rows 1 to 3 hold 1,000, 2,500 and 10,000, together 13,500. Three clicks must give three
  // signals, one for each box.
  for (int row : {1, 2, 3})
    clickCell(*grid, row, tickColumn);
  QCOMPARE(ticked.count(), 3);
  QCOMPARE(ticked.last().at(0).toInt(), 3);
  QCOMPARE(ticked.last().at(1).toLongLong(), 13500);
  QCOMPARE(ZvGrid::formatNumber(grid->tickedSum()), QStringLiteral("13,500"));

  // Space on the current row unticks it; ticks follow their rows through a sort.
  grid->setCurrentRow(3);
  // Row 3 is the invoice of 10,000. After unticking it and sorting upwards, the ticked 1,000 and
  // 2,500 stand in rows 0 and 1, and row 2 is the unticked 7,000. Ticks kept by row index would be
  // on rows 1 and 2 instead.
  QTest::keyClick(grid->view(), Qt::Key_Space);
  QCOMPARE(grid->tickedCount(), 2);
  grid->clickTitle("TotalPrice");
  QCOMPARE(grid->tickedValues("TotalPrice"), (QVariantList{1000, 2500}));
  QVERIFY(grid->isTicked(0) && grid->isTicked(1) && !grid->isTicked(2));

  grid->tickAll();
  QCOMPARE(ticked.last().at(0).toInt(), 5);
  QCOMPARE(ticked.last().at(1).toLongLong(), 60500);
  grid->untickAll();
  QCOMPARE(ticked.last().at(0).toInt(), 0);
  QCOMPARE(ticked.last().at(1).toLongLong(), 0);

  // The tick column's title ticks all rows, and a second click none.
  QHeaderView *header = grid->view()->horizontalHeader();
  // Five pixels in from the section's left edge, in viewport coordinates, hits the title of the
  // tick column. All boxes are empty at this point, so the first click ticks the five rows and the
  // second empties them again.
  const QPoint title(header->sectionViewportPosition(tickColumn) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
  QCOMPARE(grid->tickedCount(), 5);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
  QCOMPARE(grid->tickedCount(), 0);
  QCOMPARE(grid->sortMarker(), QStringLiteral("TotalPrice:A")); // not a sort
}

// The heights follow 120 at rest plus 30 for each line: 4 lines give 120 + 120 = 240, 3 give 120 +
// 90 = 210, and none leaves 120.
void TstZvGrid::detailPanelHeights_data() {
  QTest::addColumn<int>("lines");
  QTest::addColumn<int>("openHeight");
  QTest::newRow("four lines") << 4 << 240;
  QTest::newRow("three lines") << 3 << 210;
  QTest::newRow("no lines") << 0 << 120;
}

void TstZvGrid::detailPanelHeights() {
  QFETCH(int, lines);
  QFETCH(int, openHeight);
  auto grid = invoiceGrid();
  grid->resize(760, 480);
  grid->setDetailPanel(true);
  ZvGrid *detail = grid->detailGrid();
  detail->setColumns({ZvGridColumn("Row", "ردیف", 50).withFooter(ZvFooterKind::Count),
                      ZvGridColumn("KalaOptionName", "نام کالا/خدمات", 160),
                      ZvGridColumn("TotalPrice", "مجموع قیمت", 100).withFormat("#,##0").withFooter(ZvFooterKind::Sum)});
  QList<int> loadedFor;
  // The loader gets the shown row and reads the invoice from it, so loadedFor proves both which
  // record was asked for and how often. It captures locals by reference and must not be called
  // after this test has ended.
  grid->setDetailLoader([&](ZvGrid *d, int row) {
    loadedFor << grid->value(row, "FactorId").toInt();
    QVector<QVariantList> rows;
    for (int i = 1; i <= lines; ++i)
      rows << QVariantList{i, QStringLiteral("کالا %1").arg(i), qint64(1000 * i)};
    d->setRows({"Row", "KalaOptionName", "TotalPrice"}, rows);
  });
  QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
  QCOMPARE(grid->detailPanelHeight(), 120);

  // The row's expander opens the panel under the row.
  clickCell(*grid, 1, grid->model()->expanderColumn());
  // The panel is a widget lying over the grid while its row is stretched to make room. So three
  // things have to agree: the panel's own height, the row's height (normal plus panel) and the
  // panel's top edge, one normal row height below the top of the row.
  QVERIFY(grid->isDetailPanelOpen());
  QCOMPARE(loadedFor, QList<int>{2});
  QCOMPARE(grid->detailPanelHeight(), openHeight);
  QCOMPARE(grid->detailPanel()->height(), openHeight);
  QCOMPARE(grid->view()->rowHeight(1), grid->rowHeight() + openHeight);
  QCOMPARE(grid->detailPanel()->y(), grid->view()->rowViewportPosition(1) + grid->rowHeight());
  QCOMPARE(detail->rowCount(), lines);

  // A sort moves the open panel with its row; the old place gets its height back.
  grid->clickTitle("TotalPrice"); // invoice 2 (1,000) comes first
  // Invoice 2 moves from row 1 to row 0. Had the extra height stayed with the index, row 1 would
  // show an empty gap and the panel would cover the rows below row 0.
  QCOMPARE(grid->detailPanelRow(), 0);
  QCOMPARE(grid->view()->rowHeight(0), grid->rowHeight() + openHeight);
  QCOMPARE(grid->view()->rowHeight(1), grid->rowHeight());
  QCOMPARE(grid->detailPanel()->y(), grid->view()->rowViewportPosition(0) + grid->rowHeight());

  // The same expander closes the panel again. isHidden() is asked because it tells that the panel
  // itself was hidden, whatever the state of its parents.
  clickCell(*grid, 0, grid->model()->expanderColumn());
  QVERIFY(!grid->isDetailPanelOpen());
  QCOMPARE(grid->detailPanelHeight(), 120);
  QCOMPARE(grid->view()->rowHeight(0), grid->rowHeight());
  QVERIFY(grid->detailPanel()->isHidden());

  // Opening again starts from the resting height, not from the last one.
  QVERIFY(grid->openDetailPanel(0));
  QCOMPARE(grid->detailPanelHeight(), openHeight);
  grid->closeDetailPanel();
  QVERIFY(!ZvGrid().openDetailPanel(0)); // nothing happens on a grid without rows or panel
}

// The expected numbers are FactorId values in read order, as no sort is set. The rows show that
// the search compares with the displayed text as well as the plain value: 10,000 is found with its
// comma, and 2500 without one although the cell shows 2,500.
void TstZvGrid::searchPanelFilters_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QVariantList>("invoices");
  QTest::newRow("part of a name") << QStringLiteral("بهرام") << QVariantList{2, 4};
  QTest::newRow("Persian keheh and yeh find stored kaf and yeh")
      << QString::fromUtf16(u"\u06A9\u0627\u0645\u0631\u0627\u0646 \u0627\u062D\u0645\u062F\u06CC") << QVariantList{1};
  QTest::newRow("amount as shown") << QStringLiteral("10,000") << QVariantList{4};
  QTest::newRow("amount as digits") << QStringLiteral("2500") << QVariantList{3};
  // Both texts of PayStr end alike, but نشده occurs only in the unpaid one, so the match is the
  // invoices with Pay 0. A column that can't be sorted can still be searched.
  QTest::newRow("calculated text") << QStringLiteral("نشده") << QVariantList{2, 4, 5};
  // ۰۲/ is compared as 02/, which occurs in the two dates of the second month.
  QTest::newRow("Persian digits in a date") << QStringLiteral("۰۲/") << QVariantList{2, 3};
  QTest::newRow("no match") << QStringLiteral("zzz") << QVariantList{};
}

void TstZvGrid::searchPanelFilters() {
  QFETCH(QString, typed);
  QFETCH(QVariantList, invoices);
  auto grid = invoiceGrid();
  grid->setSearchPanel(true);
  QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
  QVERIFY(grid->searchEdit()->isVisible());
  grid->searchEdit()->setFocus();
  // The text is typed into the edit and not set through setSearchText(), so the delay between
  // typing and filtering is part of the test. searchText() must hold what was typed, with its
  // Persian letters and digits unchanged.
  typeText(grid->searchEdit(), typed);
  QTRY_COMPARE(grid->searchText(), typed); // applied after the typing pause
  QCOMPARE(column(*grid, "FactorId"), invoices);
  // After filtering, the first match becomes current; with no match there is no current row,
  // reported as -1.
  QCOMPARE(grid->currentRow(), invoices.isEmpty() ? -1 : 0);
  grid->setSearchText(QString());
  QCOMPARE(grid->rowCount(), 5);
}

void TstZvGrid::multiSelectionCount() {
  auto grid = invoiceGrid();
  grid->setMultiSelect(true);
  QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
  QSignalSpy count(grid.get(), &ZvGrid::selectedCountChanged);
  // leadCount() is the model column of the first data column, so these clicks select rows and
  // don't land on a lead column.
  const int first = grid->model()->leadCount();
  clickCell(*grid, 0, first);
  // Ctrl adds a row to the selection, where a plain click would replace it.
  clickCell(*grid, 2, first, Qt::ControlModifier);
  clickCell(*grid, 4, first, Qt::ControlModifier);
  QCOMPARE(grid->selectedCount(), 3);
  QCOMPARE(count.last().at(0).toInt(), 3);
  QCOMPARE(grid->selectedRows(), (QList<int>{0, 2, 4}));
  // The selection stays with its rows through a sort.
  grid->clickTitle("TotalPrice");
  // Sorted by amount, invoices 1, 3 and 5 stand in rows 2, 1 and 4, so the numbers arrive as 3, 1,
  // 5 and are put in order before comparing. A selection kept by index (0, 2, 4) would give 2, 1,
  // 5.
  QList<int> ids;
  for (int row : grid->selectedRows())
    ids << grid->value(row, "FactorId").toInt();
  std::sort(ids.begin(), ids.end());
  QCOMPARE(ids, (QList<int>{1, 3, 5}));
}

// Covers the written sheet, a path that can't be written, an export stopped by its progress
// callback and one that runs to the end. The file is read back as a zip: cells through a helper,
// formulas and formats from the raw XML.
void TstZvGrid::exportTickedRows() {
  auto grid = invoiceGrid();
  grid->setTickBoxes(true);
  grid->clickTitle("TotalPrice");
  grid->clickTitle("TotalPrice"); // descending: 40,000 before 2,500 in the sheet
  // rowOfRecord() takes the zero-based place in read order and gives the shown row, so the right
  // invoices are ticked whatever the sort. Record 2 is invoice 103 and record 4 is invoice 105.
  grid->setTicked(grid->model()->rowOfRecord(2), true); // invoice 103, 2,500
  grid->setTicked(grid->model()->rowOfRecord(4), true); // invoice 105, 40,000
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("export.xlsx"));
  QString error;
  QVERIFY2(grid->exportTickedToXlsx(path, &error), qPrintable(error));

  const QString sheet = QString::fromUtf8(zipEntry(path, "xl/worksheets/sheet1.xml"));
  const QString styles = QString::fromUtf8(zipEntry(path, "xl/styles.xml"));
  QVERIFY(sheet.contains(QLatin1String("rightToLeft=\"1\"")));
  // Titles and texts as shown, in the grid's order, the unticked rows left out.
  const QMap<QString, SheetCell> cells = sheetCells(path);
  // Builds the expected text cell. The second member is true for text and false for a number, so
  // A2 must hold 105 as a number and not as text that looks like one.
  const auto text = [](const QString &t) { return SheetCell{t, true, {}}; };
  // Row 1 holds the titles, row 2 invoice 105 and row 3 invoice 103. Column A is the invoice
  // number, so the tick boxes take up no column of the sheet.
  for (const auto &[name, expected] :
       {std::pair{"A1", text(QStringLiteral("ش فاکتور"))}, std::pair{"D1", text(QStringLiteral("مبلغ کل"))},
        std::pair{"E1", text(QStringLiteral("وضعیت پرداخت"))}, std::pair{"A2", SheetCell{"105", false, {}}},
        std::pair{"B2", text(QStringLiteral("1403/03/09"))}, std::pair{"C2", text(QStringLiteral("ياسر نوري"))},
        std::pair{"E2", text(QStringLiteral("پرداخت نشده"))}, std::pair{"C3", text(QStringLiteral("ژاله پرتوي"))},
        std::pair{"E3", text(QStringLiteral("پرداخت شده"))}})
    QVERIFY2(cells.value(QLatin1String(name)) == expected, name);
  for (const SheetCell &cell : cells)
    QVERIFY2(!cell.value.contains(QStringLiteral("كامران")), qPrintable(cell.value));
  // Amounts are numbers with the grouping format, in the grid's order.
  QVERIFY(styles.contains(QLatin1String("formatCode=\"#,##0\"")));
  // Needs the value directly after the cell's opening tag. The total under the column has its
  // formula in between and is not matched, so the two amounts remain.
  static const QRegularExpression amount(QStringLiteral("<c r=\"D(\\d)\" s=\"(\\d+)\"><v>(\\d+)</v>"));
  QStringList amounts;
  for (auto it = amount.globalMatch(sheet); it.hasNext();) {
    const auto m = it.next();
    amounts << m.captured(1) + "=" + m.captured(3);
  }
  QCOMPARE(amounts, (QStringList{"2=40000", "3=2500"}));
  // Footers: the count and the sum of the exported rows, with their values.
  QVERIFY(sheet.contains(QLatin1String("<f>ROWS(A2:A3)</f><v>2</v>")));
  QVERIFY(sheet.contains(QLatin1String("<f>SUM(D2:D3)</f><v>42500</v>")));

  QVERIFY(!grid->exportTickedToXlsx(dir.filePath(QStringLiteral("no/such/folder/x.xlsx")), &error));
  QVERIFY(!error.isEmpty());

  // Stopped by its progress: no file at the name, the one there before untouched, nothing beside it.
  const QString stoppedPath = dir.filePath(QStringLiteral("stopped.xlsx"));
  // A callback that returns false stops the export. The result is false as with a failure, but
  // error is empty, which is how a caller tells the two apart. The failed export above left a text
  // in error, so this also shows that the call clears it.
  QVERIFY(!grid->exportTickedToXlsx(stoppedPath, &error, [](qint64, qint64) { return false; }));
  QVERIFY(error.isEmpty());
  QVERIFY(!QFile::exists(stoppedPath));
  QFile old(path);
  QVERIFY(old.open(QIODevice::ReadOnly));
  // The bytes of the finished export are kept to compare after a stopped export to the same name.
  // The old file must survive whole, and the folder listing must show no half-written file next to
  // it.
  const QByteArray oldBytes = old.readAll();
  old.close();
  QVERIFY(!grid->exportTickedToXlsx(path, &error, [](qint64, qint64) { return false; }));
  QVERIFY(old.open(QIODevice::ReadOnly));
  QCOMPARE(old.readAll(), oldBytes);
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.xlsx"});
  // Run to its end, the progress hears the whole.
  QList<qint64> heard;
  QVERIFY(grid->exportTickedToXlsx(stoppedPath, &error, [&heard](qint64 done, qint64 total) {
    heard << done << total;
    return true;
  }));
  // Each call adds two numbers, so the last two are the final report: 2 of 2, the number of ticked
  // rows.
  QCOMPARE(heard.mid(heard.size() - 2), (QList<qint64>{2, 2}));
}

// top and current are zero-based rows, while deleteFrom is an Id starting at 1. Deleting from Id
// 31 leaves Ids 1 to 30 in rows 0 to 29, so the current row 45 falls back to 29.
void TstZvGrid::refreshKeepsRecordInVisibleRow_data() {
  QTest::addColumn<int>("top");
  QTest::addColumn<int>("current");
  QTest::addColumn<int>("deleteFrom"); // rows from this number on are gone at the refresh (0: none)
  QTest::addColumn<int>("expectedCurrent");
  QTest::addColumn<int>("expectedTop");
  QTest::newRow("sixth visible row") << 40 << 45 << 0 << 45 << 40;
  QTest::newRow("first visible row") << 40 << 40 << 0 << 40 << 40;
  // The last row is current; the grid cannot scroll further than its end (-1).
  QTest::newRow("fewer rows") << 40 << 45 << 31 << 29 << -1;
}

// Scrolls into a list of 100 rows, changes the table behind the grid and refreshes. Both the
// current row and the first visible row have to be as before, so the record stays at the same
// height on the screen.
void TstZvGrid::refreshKeepsRecordInVisibleRow() {
  QFETCH(int, top);
  QFETCH(int, current);
  QFETCH(int, deleteFrom);
  QFETCH(int, expectedCurrent);
  QFETCH(int, expectedTop);
  TestDb db;
  TLib::ExecSql("CREATE TEMP TABLE GridRows (Id INTEGER, Name TEXT)");
  for (int i = 1; i <= 100; ++i)
    TLib::ExecSql("INSERT INTO GridRows VALUES (?, ?)", {i, QStringLiteral("ردیف %1").arg(i)});
  ZvGrid grid;
  grid.setColumns({ZvGridColumn("Id", "ش"), ZvGridColumn("Name", "نام", 200)});
  grid.resize(400, 320);
  grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&grid));
  grid.open("SELECT * FROM GridRows ORDER BY Id");
  grid.setTopRow(top);
  grid.setCurrentRow(current);
  // Confirms the starting point: row 45 is already in view, so making it current must not have
  // scrolled the grid.
  QCOMPARE(grid.topRow(), top);

  // Marks each row in the table, so a grid that kept its old rows would fail the check for the
  // ending after the refresh.
  TLib::ExecSql("UPDATE GridRows SET Name = Name || ' *'");
  if (deleteFrom > 0)
    TLib::ExecSql("DELETE FROM GridRows WHERE Id >= ?", {deleteFrom});
  QSignalSpy loaded(&grid, &ZvGrid::dataLoaded);
  TLib::Refresh_PreservePosition(&grid);
  QCOMPARE(loaded.count(), 1);
  QVERIFY(grid.value(0, "Name").toString().endsWith(" *"));
  QCOMPARE(grid.currentRow(), expectedCurrent);
  // When the old top is out of reach, the grid has to stand at the end of its scroll range. The
  // comparison works because the bar counts in rows, so its maximum is the last possible top row.
  QCOMPARE(grid.topRow(), expectedTop >= 0 ? expectedTop : grid.view()->verticalScrollBar()->maximum());
}

// Twelve invoices for the combined sort and search: names that share parts,
// amounts that share digits, a NULL amount and an amount past 32 bits.
const QStringList kMixFields = {"FactorNo", "PersonFullName", "TotalPrice", "Pay"};
// The twelve amounts add up to 5,000,051,233 with the NULL counting as nothing. Rows 1 and 12
// share the amount 2500, which shows how ties are ordered.
QVector<QVariantList> mixRows() {
  return {
      {1, QStringLiteral("بهرام احمدي"), qint64(2500), 1},      {2, QStringLiteral("آرش بهرامي"), qint64(12500), 0},
      {3, QStringLiteral("ژاله پرتوي"), qint64(700), 1},        {4, QStringLiteral("بهناز كريمي"), QVariant(), 0},
      {5, QStringLiteral("ياسر نوري"), qint64(25000), 0},       {6, QStringLiteral("مريم بهرامي"), qint64(5000000000), 1},
      {7, QStringLiteral("كامران احمدي"), qint64(250), 0},      {8, QStringLiteral("بهرام گلزار"), qint64(9000), 1},
      {9, QStringLiteral("سارا مهرابي"), qint64(1250), 0},      {10, QStringLiteral("رضا بهاري"), qint64(-2500), 1},
      {11, QStringLiteral("احمد بهرامي"), qint64(33), 0},       {12, QStringLiteral("پرويز نوري"), qint64(2500), 1},
  };
}

// Like invoiceGrid(), but never shown, since sorting and searching are set through methods here.
// PayStr may be sorted in this grid.
std::unique_ptr<ZvGrid> mixGrid() {
  auto grid = std::make_unique<ZvGrid>();
  grid->addCalcField("PayStr", [](const ZvGridRecord &r) {
    return r.intValue("Pay") ? QStringLiteral("پرداخت شده") : QStringLiteral("پرداخت نشده");
  });
  grid->setColumns({ZvGridColumn("FactorNo", "ش").withFooter(ZvFooterKind::Count),
                    ZvGridColumn("PersonFullName", "نام", 160),
                    ZvGridColumn("TotalPrice", "مبلغ", 110).withFormat("#,##0").withFooter(ZvFooterKind::Sum),
                    ZvGridColumn("PayStr", "وضعیت", 110)});
  grid->setRows(kMixFields, mixRows());
  return grid;
}

QList<int> numbers(const ZvGrid &grid) {
  QList<int> out;
  for (int r = 0; r < grid.rowCount(); ++r)
    out << grid.value(r, "FactorNo").toInt();
  return out;
}

// A sample of what the invoice list shows: Persian rows, grouped amounts,
// footers under their columns and an open detail panel. Saved as a picture
// when PELARIN_SCREENSHOT_DIR names a folder.
void TstZvGrid::sampleGridLayout() {
  // Loads the fonts from the source tree, so that the text doesn't depend on what the machine has
  // installed. The family name is read back from the loaded file. setFont() holds for the whole
  // application; this test is the last one declared, so no other test runs with it.
  const int id = QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Regular.ttf"));
  QFontDatabase::addApplicationFont(sourcePath("resources/fonts/Vazirmatn-Bold.ttf"));
  QVERIFY(id >= 0);
  QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0), 9));

  QWidget window;
  window.setWindowTitle(QStringLiteral("لیست فاکتورها"));
  // The window owns the grid and deletes it when it goes out of scope.
  auto *grid = new ZvGrid(&window);
  grid->addCalcField("PayStr", [](const ZvGridRecord &r) {
    return r.intValue("Pay") ? QStringLiteral("پرداخت شده") : QStringLiteral("پرداخت نشده");
  });
  grid->setColumns(invoiceColumns());
  grid->setTickBoxes(true);
  grid->setTickSumField("TotalPrice");
  grid->setSearchPanel(true);
  grid->setDetailPanel(true);
  grid->detailGrid()->setColumns(
      {ZvGridColumn("Row", "ردیف", 50).withFooter(ZvFooterKind::Count),
       ZvGridColumn("KalaOptionCode", "کد کالا/خدمات", 90).withDirection(Qt::LeftToRight),
       ZvGridColumn("KalaOptionName", "نام کالا/خدمات", 170), ZvGridColumn("Number", "تعداد", 60).withFooter(ZvFooterKind::Sum),
       ZvGridColumn("TotalPrice", "مجموع قیمت", 110).withFormat("#,##0").withFooter(ZvFooterKind::Sum)});
  // The lines add up to 2,850,000 + 360,000 + 15,000,000 = 18,210,000, the amount of the sixth
  // invoice, whose panel is opened below. The row is ignored because no other panel is opened.
  grid->setDetailLoader([](ZvGrid *d, int) {
    d->setRows({"Row", "KalaOptionCode", "KalaOptionName", "Number", "TotalPrice"},
               {{1, "A4-80", QStringLiteral("كاغذ A4 بسته ۵۰۰ برگي"), 3, qint64(2850000)},
                {2, "PN-12", QStringLiteral("خودكار آبي"), 24, qint64(360000)},
                {3, "SR-01", QStringLiteral("نصب و راه اندازي"), 1, qint64(15000000)}});
  });
  QVector<QVariantList> rows = invoiceRows();
  rows << QVariantList{6, 106, QStringLiteral("1403/03/14"), QStringLiteral("شركت پيشگامان نوآور"), qint64(18210000), 1};
  grid->setRows(kFields, rows);
  grid->setGeometry(8, 8, 780, 480);
  window.resize(796, 496);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  grid->setTicked(1, true);
  grid->setTicked(5, true);
  grid->setCurrentRow(5);
  QVERIFY(grid->openDetailPanel(5));
  // Lets pending layout and paint events run, so that the positions measured next are final.
  QApplication::processEvents();

  // Lead columns at the right edge; footers under their titles, also when scrolled.
  QHeaderView *header = grid->view()->horizontalHeader();
  // Viewport positions count from the left, so in the mirrored layout the lead column must have
  // the larger one.
  QVERIFY(header->sectionViewportPosition(grid->model()->tickColumn()) >
          header->sectionViewportPosition(grid->model()->modelColumn(0)));
  // Gives the left edge and width of a title in the grid's coordinates, the ones footerCellRect()
  // uses. Top and height are fillers and are not compared.
  auto titleRect = [&](const QString &field) {
    const int section = grid->model()->modelColumn(grid->model()->columnOfField(field));
    const QPoint at = header->viewport()->mapTo(grid, QPoint(header->sectionViewportPosition(section), 0));
    return QRect(at.x(), 0, header->sectionSize(section), 1);
  };
  for (const QString &field : {QStringLiteral("FactorNo"), QStringLiteral("TotalPrice")}) {
    QCOMPARE(grid->footerCellRect(field).left(), titleRect(field).left());
    QCOMPARE(grid->footerCellRect(field).width(), titleRect(field).width());
  }
  QVERIFY(grid->footerCellRect("FactorNo").left() > grid->footerCellRect("TotalPrice").left());
  QCOMPARE(grid->footerText("TotalPrice"), QStringLiteral("18,270,500"));
  QCOMPARE(grid->detailGrid()->footerText("TotalPrice"), QStringLiteral("18,210,000"));
  // Qt swaps left and right alignment in a right-to-left layout unless AlignAbsolute is set. The
  // flag is checked on the amount column, whose alignment must stay on the side it names.
  QCOMPARE(grid->model()->data(grid->model()->index(0, grid->model()->modelColumn(3)), Qt::TextAlignmentRole).toInt() &
               Qt::AlignAbsolute,
           int(Qt::AlignAbsolute));

  const QString folder = qEnvironmentVariable("PELARIN_SCREENSHOT_DIR");
  if (!folder.isEmpty())
    QVERIFY(window.grab().save(QDir(folder).filePath(QStringLiteral("grid.png"))));

  // The five columns alone ask for 550 pixels, so a width of 420 forces a horizontal scroll range.
  // Half of it is used because a footer that ignored scrolling could still look right at one of
  // the ends.
  grid->resize(420, 430);
  QApplication::processEvents();
  QScrollBar *bar = grid->view()->horizontalScrollBar();
  QVERIFY(bar->maximum() > 0);
  bar->setValue(bar->maximum() / 2);
  QApplication::processEvents();
  QCOMPARE(grid->footerCellRect("TotalPrice").left(), titleRect("TotalPrice").left());
}

// An empty marker means no sort, which leaves the rows in read order. The sums are those of the
// matches: for بهرام 33 + 2,500 + 9,000 + 12,500 + 5,000,000,000 = 5,000,024,033, the same for
// each order.
void TstZvGrid::sortAndSearchCombined_data() {
  QTest::addColumn<QString>("marker");
  QTest::addColumn<QString>("search");
  QTest::addColumn<QList<int>>("expected"); // FactorNo in the shown order
  QTest::addColumn<QString>("sum");
  // Names holding "بهرام", by amount: the NULL amount would come first, but it is not a match.
  QTest::newRow("name, by amount") << "TotalPrice:A" << "بهرام" << QList<int>{11, 1, 8, 2, 6} << "5,000,024,033";
  QTest::newRow("name, by amount down") << "TotalPrice:D" << "بهرام" << QList<int>{6, 2, 8, 1, 11} << "5,000,024,033";
  QTest::newRow("name, by name") << "PersonFullName:A" << "بهرام" << QList<int>{2, 11, 1, 8, 6} << "5,000,024,033";
  // Digits match plain and grouped amounts; the minus sign stays out of the grouping.
  QTest::newRow("digits, by amount") << "TotalPrice:A" << "250" << QList<int>{10, 7, 9, 1, 12, 2, 5}
                                     << "41,500";
  // As shown: "25,000" does not hold "2,5".
  QTest::newRow("grouped, by name down") << "PersonFullName:D" << "2,5" << QList<int>{10, 12, 1, 2} << "15,000";
  QTest::newRow("Persian digits, unsorted") << "" << "۲۵۰۰" << QList<int>{1, 2, 5, 10, 12} << "40,000";
  QTest::newRow("past 32 bits") << "TotalPrice:D" << "5,000,000" << QList<int>{6} << "5,000,000,000";
  QTest::newRow("calculated text, by number down") << "FactorNo:D" << "نشده" << QList<int>{11, 9, 7, 5, 4, 2}
                                                   << "39,033";
  QTest::newRow("Persian yeh finds Arabic yeh") << "TotalPrice:A" << QString::fromUtf16(u"نوری")
                                                << QList<int>{12, 5} << "27,500";
  QTest::newRow("no match") << "TotalPrice:A" << "zz" << QList<int>{} << "0";
}

// Search after a sort and a sort during a search give the same rows in the same
// order, and the footers add up the shown rows whatever the order.
void TstZvGrid::sortAndSearchCombined() {
  QFETCH(QString, marker);
  QFETCH(QString, search);
  QFETCH(QList<int>, expected);
  QFETCH(QString, sum);

  auto sortThenSearch = mixGrid();
  QVERIFY(sortThenSearch->setSortMarker(marker));
  sortThenSearch->setSearchText(search);
  QCOMPARE(numbers(*sortThenSearch), expected);
  QCOMPARE(sortThenSearch->footerValue("FactorNo").toInt(), expected.size());
  QCOMPARE(sortThenSearch->footerText("TotalPrice"), sum);

  // The same two steps the other way round, on a fresh grid so that nothing carries over from the
  // first.
  auto searchThenSort = mixGrid();
  searchThenSort->setSearchText(search);
  QVERIFY(searchThenSort->setSortMarker(marker));
  QCOMPARE(numbers(*searchThenSort), expected);
  QCOMPARE(searchThenSort->footerText("TotalPrice"), sum);

  // Ticking every shown row ticks the matches, listed in the shown order.
  searchThenSort->setTickBoxes(true);
  searchThenSort->setTickSumField("TotalPrice");
  searchThenSort->tickAll();
  QCOMPARE(searchThenSort->tickedCount(), expected.size());
  QList<int> ticked;
  for (const QVariant &v : searchThenSort->tickedValues("FactorNo"))
    ticked << v.toInt();
  QCOMPARE(ticked, expected);

  // Clearing the search shows every row in the sorted order.
  searchThenSort->setSearchText(QString());
  // The hidden rows come back already in sorted order. A third grid that was sorted but never
  // searched gives the order to compare with.
  QCOMPARE(searchThenSort->rowCount(), 12);
  auto sortedOnly = mixGrid();
  QVERIFY(sortedOnly->setSortMarker(marker));
  QCOMPARE(numbers(*searchThenSort), numbers(*sortedOnly));
  QCOMPARE(searchThenSort->footerText("TotalPrice"), QStringLiteral("5,000,051,233"));
}

// A refresh reads new rows: the sort and the search are applied to them again.
void TstZvGrid::searchAndSortSurviveRefresh() {
  TestDb db;
  TLib::ExecSql("CREATE TEMP TABLE GridRows (FactorNo INTEGER, PersonFullName TEXT, TotalPrice BIGINT)");
  const QString insert = "INSERT INTO GridRows VALUES (?, ?, ?)";
  TLib::ExecSql(insert, {1, QStringLiteral("بهرام احمدي"), 300});
  TLib::ExecSql(insert, {2, QStringLiteral("آرش بهرامي"), 100});
  TLib::ExecSql(insert, {3, QStringLiteral("ژاله پرتوي"), 200});
  ZvGrid grid;
  grid.setColumns({ZvGridColumn("FactorNo", "ش"), ZvGridColumn("PersonFullName", "نام"),
                   ZvGridColumn("TotalPrice", "مبلغ").withFormat("#,##0").withFooter(ZvFooterKind::Sum)});
  grid.open("SELECT * FROM GridRows ORDER BY FactorNo");
  grid.setSortMarker("TotalPrice:A");
  grid.setSearchText(QStringLiteral("بهرام"));
  QCOMPARE(numbers(grid), (QList<int>{2, 1}));

  TLib::ExecSql(insert, {4, QStringLiteral("بهرام گلزار"), 50});
  TLib::ExecSql("UPDATE GridRows SET PersonFullName = 'بهرام پرتوي' WHERE FactorNo = 3");
  TLib::ExecSql("UPDATE GridRows SET PersonFullName = 'آرش نوري' WHERE FactorNo = 2");
  grid.refresh();
  QCOMPARE(grid.sortMarker(), QStringLiteral("TotalPrice:A"));
  QCOMPARE(numbers(grid), (QList<int>{4, 3, 1}));
  QCOMPARE(grid.footerText("TotalPrice"), QStringLiteral("550"));
  grid.setSearchText(QString());
  // Invoice 2 comes back between 4 and 3 with its amount of 100, so the sort was applied to the
  // hidden rows too.
  QCOMPARE(numbers(grid), (QList<int>{4, 2, 3, 1}));
}

// Columns past what the compact forms hold: thousands of distinct names, a
// number past 32 bits after small ones, NULLs, a column of mixed kinds.
void TstZvGrid::largeColumnsKeepTheirValues() {
  constexpr int kRows = 6000;
  QVector<QVariantList> rows;
  qint64 total = 0;
  for (int i = 0; i < kRows; ++i) {
    // One value of 2 to the 40th among small ones: a column stored in 32 bits after its first
    // values would lose it. The expected sum is 17,993,000 for the other rows plus
    // 1,099,511,627,776.
    const qint64 amount = i == 4000 ? qint64(1) << 40 : qint64(i);
    const QVariant nullable = i % 7 == 0 ? QVariant() : QVariant(qint64(i % 3));
    // One text among numbers, at row 10. Row 11 is checked below as well, to see that the values
    // after it are still numbers.
    const QVariant mixed = i == 10 ? QVariant(QStringLiteral("ده")) : QVariant(i);
    // Names never repeat; 300 towns repeat, more than a small code table holds.
    rows << QVariantList{i, QStringLiteral("مشتري %1").arg(i), amount, nullable, mixed, QStringLiteral("شهر %1").arg(i % 300)};
    total += amount;
  }
  const QStringList fields{"Id", "Name", "Amount", "Kind", "Mixed", "Town"};
  const QVector<ZvGridColumn> columns{ZvGridColumn("Id", "ش"), ZvGridColumn("Name", "نام"),
                                      ZvGridColumn("Amount", "مبلغ").withFooter(ZvFooterKind::Sum),
                                      ZvGridColumn("Kind", "نوع"), ZvGridColumn("Mixed", "م"), ZvGridColumn("Town", "شهر")};
  ZvGrid grid;
  grid.setColumns(columns);
  grid.setRows(fields, rows);
  QCOMPARE(grid.footerValue("Amount").toLongLong(), total);
  // Row 4000 and each seventh row are the exceptions built in above; the formulas repeat how the
  // rows were made.
  for (int i = 0; i < kRows; ++i) { // every row: the way a column stores its texts changes on the way
    QCOMPARE(grid.value(i, "Name").toString(), QStringLiteral("مشتري %1").arg(i));
    QCOMPARE(grid.value(i, "Amount").toLongLong(), i == 4000 ? qint64(1) << 40 : qint64(i));
    QCOMPARE(grid.value(i, "Kind").isNull(), i % 7 == 0);
    QCOMPARE(grid.value(i, "Town").toString(), QStringLiteral("شهر %1").arg(i % 300));
  }
  QCOMPARE(grid.value(10, "Mixed").toString(), QStringLiteral("ده"));
  QCOMPARE(grid.value(11, "Mixed").toInt(), 11);

  // The same rows read from the database hold the same values.
  TestDb db;
  // Mixed is declared without a type so that SQLite stores numbers and the one text as they are,
  // without converting them. The statement below repeats the formulas of the loop above and must
  // be changed together with it.
  TLib::ExecSql("CREATE TEMP TABLE GridRows (Id INTEGER, Name TEXT, Amount INTEGER, Kind INTEGER, Mixed, Town TEXT)");
  TLib::ExecSql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO GridRows SELECT i, 'مشتري ' || i, CASE WHEN i = 4000 THEN 1 << 40 ELSE i END, "
                "CASE WHEN i % 7 = 0 THEN NULL ELSE i % 3 END, CASE WHEN i = 10 THEN 'ده' ELSE i END, "
                "'شهر ' || (i % 300) FROM n",
                {kRows - 1});
  ZvGrid read;
  read.setColumns(columns);
  read.open("SELECT * FROM GridRows ORDER BY Id");
  QCOMPARE(read.recordCount(), kRows);
  // Compares text and NULL state apart, since a NULL and an empty text look the same as strings.
  // The failure names the row and field, which a plain comparison inside the loops would not.
  for (int i = 0; i < kRows; ++i)
    for (const QString &field : fields)
      if (read.value(i, field).toString() != grid.value(i, field).toString() ||
          read.value(i, field).isNull() != grid.value(i, field).isNull())
        QFAIL(qPrintable(QStringLiteral("row %1 %2: %3").arg(i).arg(field, read.value(i, field).toString())));

  // Runs on both grids, as rows set from memory and rows read from the database may be stored
  // differently but must sort and search alike.
  for (ZvGrid *g : {&grid, &read}) {
    QVERIFY(g->setSortMarker("Amount:D"));
    QCOMPARE(g->value(0, "Id").toInt(), 4000);
    QCOMPARE(g->value(1, "Id").toInt(), kRows - 1);
    QVERIFY(g->setSortMarker("Kind:A")); // NULLs first, ties in read order
    QCOMPARE(g->value(0, "Id").toInt(), 0);
    QCOMPARE(g->value(1, "Id").toInt(), 7);
    QVERIFY(g->setSortMarker("Name:D"));
    // Names sort as text, not by the number in them: 999 beats 5999 because its first digit is
    // larger.
    QCOMPARE(g->value(0, "Name").toString(), QStringLiteral("مشتري 999"));
    QVERIFY(g->setSortMarker("Town:A")); // ties in read order
    QCOMPARE(g->value(0, "Id").toInt(), 0);
    // Towns repeat after 300 rows, so the first town holds rows 0, 300, 600 and so on, and these
    // must keep their read order.
    QCOMPARE(g->value(1, "Id").toInt(), 300);

    g->setSearchText(QStringLiteral("مشتری 4000")); // typed with the Persian yeh
    QCOMPARE(g->rowCount(), 1);
    QCOMPARE(g->value(0, "Id").toInt(), 4000);
    QCOMPARE(g->footerValue("Amount").toLongLong(), qint64(1) << 40);
  }
}

// Supplies main() with a QApplication and runs the slots. The moc file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstZvGrid)
#include "tst_zvgrid.moc"
