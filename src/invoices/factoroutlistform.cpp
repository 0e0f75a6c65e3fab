/*
 * Turns the filter controls into a list statement and loads the result into the grid of the open
 * tab, then hands single invoices on to the editor and preview dialogs. Reads go through filter():
 * it checks the dates, takes currentFilter(), lets BuildListStatement make the SQL and opens it in
 * the grid. Tab changes, radio clicks, dialogs that close and changes from other stations all end
 * there, mostly by way of filterAndLocate(), which keeps the user on the same invoice. The dialogs
 * exchange ids with this form through global variables, which are set before ShowDialog and read
 * after it returns.
 */
#include "invoices/factoroutlistform.h"

#include "common/appvalues.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "controls/shamsidateedit.h"
#include "controls/wrapgridlayout.h"
#include "controls/zvgrid.h"
#include "customers/core/customervalues.h"
#include "customers/personsearchform.h"
#include "invoices/core/invoice_list.h"
#include "invoices/core/invoice_store.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factorouteditform.h"
#include "invoices/factorpreviewform.h"
#include "invoices/invoicelinesgrid.h"
#include "taxpayers/taxstatusindicator.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/listkeys.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/messagedialog.h"
#include "windowservices/otherstations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace EditorParts;
using namespace Invoices;

namespace {

// The kind each tab lists, in tab order: all, sale, purchase, pro-forma.
constexpr int kTabKinds[] = {0, Sale, Purchase, ProForma};
// Both name tables run in the order of kTabKinds and of the tab titles; the constructor indexes
// them with the tab number, so a new kind needs an entry in each of the four.
const char *const kGridNames[] = {"GridAll", "GridSale", "GridPurchase", "GridProForma"};
const char *const kSelectionNames[] = {"SelectionAll", "SelectionSale", "SelectionPurchase", "SelectionProForma"};

// Starting text of each selection label, and what showSelection() puts back when the tick count is
// 0.
const QString kNoSelection = QStringLiteral("انتخاب شده : 0 , جمع مبلغ : 0");

} // namespace

// The actions come first because the heading row, the filter bar, the buttons and ListKeys are all
// built on them. The first filter() comes last, since it reads nearly every control made here.
TFactorOutListForm::TFactorOutListForm(QWidget *parent) : QWidget(parent) {
  const QString caption = QStringLiteral("لیست فاکتورها");
  setObjectName(QStringLiteral("FactorOutListForm"));
  setWindowTitle(caption);
  new OtherStations(this, {QStringLiteral("Factor"), QStringLiteral("Person")}, [this] { followOtherStations(); });
  setLayoutDirection(Qt::RightToLeft);

  m_filter = addCommand(this, "aFilter", QStringLiteral("جستجو"), [this] { filter(); });
  m_new = addCommand(this, "aNew", QStringLiteral("فاکتور جديد"), [this] { newFactor(); });
  m_new->setToolTip(QStringLiteral("كليد ميانبر Insert"));
  m_preview = addCommand(this, "aPreview", QStringLiteral("نمایش فاکتور"), [this] { preview(); });
  m_personSearch = addCommand(this, "aPersonSearch", QStringLiteral("؟"), [this] { personSearch(); });
  m_selectAll = addCommand(this, "aSelectAll", QStringLiteral("انتخاب همه"), [this] { selectAll(); });
  m_unselectAll = addCommand(this, "aUnSelectAll", QStringLiteral("عدم انتخاب همه"), [this] { unselectAll(); });
  m_return = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [this] { returnToMenu(); });
  m_return->setToolTip(QStringLiteral("كليد ميانبر Esc"));

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(listHeadingRow(this, caption, &m_info, m_return));

  // Filter bar.
  auto *bar = new ZvWrapGridLayout(nullptr, 0, false);
  bar->setSpacing(6);
  m_from = new ShamsiDateEdit(this);
  m_from->setObjectName(QStringLiteral("FromDateEdit"));
  // Both date boxes must accept being empty: the lower one starts that way, and showTaxAttention()
  // clears both to reach invoices of every date.
  m_from->setAllowEmpty(true);
  m_from->setMaximumWidth(140);
  m_to = new ShamsiDateEdit(this);
  m_to->setObjectName(QStringLiteral("ToDateEdit"));
  m_to->setAllowEmpty(true);
  m_to->setMaximumWidth(140);
  m_to->setText(Today());
  m_printType = new ZvCombo(this);
  m_printType->setObjectName(QStringLiteral("PrintTypeCombo"));
  // The empty entry lets the user take back a choice: its value becomes 0 through toInt() in
  // currentFilter(), while the other two give 1 and 2.
  m_printType->addValueItem(QString(), QString());
  m_printType->addValueItem(QStringLiteral("رسمی"), QStringLiteral("1"));
  m_printType->addValueItem(QStringLiteral("غیر رسمی"), QStringLiteral("2"));
  m_printType->setCurrentIndex(-1);
  m_person = new ZvEdit(this);
  m_person->setObjectName(QStringLiteral("PersonEdit"));
  m_person->setDataBound(false);
  // Read-only, so the name shown changes only together with m_personId, through setPersonFilter()
  // and clearPerson(). Typed text would have no id behind it.
  m_person->setReadOnly(true);
  m_person->setMinimumWidth(140);
  m_person->setToolTip(QStringLiteral("با دوبار کلیک، فیلتر مشتری برداشته می‌شود."));
  m_person->installEventFilter(this);
  m_year = new ZvEdit(this);
  m_year->setObjectName(QStringLiteral("FiscalYearEdit"));
  m_year->setDataBound(false);
  m_year->setMaxLength(4);
  m_year->setMaximumWidth(70);
  m_year->setMinimumWidth(m_year->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12); // a whole year
  m_year->setLayoutDirection(Qt::LeftToRight); // a number
  connect(m_year, &QLineEdit::textChanged, this, [this] { TLib::NumberEdit(m_year); });
  m_unpaid = new QCheckBox(QStringLiteral("فقط پرداخت‌نشده‌ها"), this);
  m_unpaid->setObjectName(QStringLiteral("UnpaidOnlyCheck"));
  m_taxState = new ZvCombo(this);
  m_taxState->setObjectName(QStringLiteral("TaxStateCombo"));
  // The item values are numbers kept as text, which currentFilter() turns into taxFilter; "0" is
  // the entry for all states.
  m_taxState->addValueItem(QStringLiteral("همه"), QStringLiteral("0"));
  for (TaxState state : {TaxState::NotSent, TaxState::Queued, TaxState::InProgress, TaxState::Accepted,
                         TaxState::Rejected, TaxState::Warnings, TaxState::Cancelled})
    m_taxState->addValueItem(TaxStateText(state), QString::number(int(state)));
  // Shares the value space of the single states above, so the number of TaxFilter::Attention has
  // to differ from each of theirs. showTaxAttention() selects this entry by that value.
  m_taxState->addValueItem(QStringLiteral("در انتظار یا رد شده"), QString::number(int(TaxFilter::Attention)));
  m_taxState->setCurrentIndex(0);
  // One row on a wide screen; it wraps on a small one, so nothing falls off the side.
  bar->addWidget(filterPair(this, QStringLiteral("از تاریخ :"), m_from));
  bar->addWidget(filterPair(this, QStringLiteral("تا تاریخ :"), m_to));
  bar->addWidget(filterPair(this, QStringLiteral("نوع :"), m_printType));
  bar->addWidget(filterPair(this, QStringLiteral("شخص :"), fieldWithCommand(this, m_person, m_personSearch), m_person));
  bar->addWidget(filterPair(this, QStringLiteral("سال مالی :"), m_year));
  bar->addWidget(filterPair(this, QStringLiteral("وضعیت سامانه مودیان :"), m_taxState));
  bar->addWidget(m_unpaid);
  QPushButton *filterButton = commandButton(this, m_filter);
  filterButton->setAutoDefault(false);
  bar->addWidget(filterButton);
  layout->addLayout(bar);

  // Radio group above the tabs.
  auto *radios = new QGroupBox(QStringLiteral("نوع :"), this);
  radios->setObjectName(QStringLiteral("PrintTypeGroup"));
  auto *radioRow = new QHBoxLayout(radios);
  m_radioAll = new QRadioButton(QStringLiteral("همه"), radios);
  m_radioAll->setObjectName(QStringLiteral("AllRadio"));
  m_radioOfficial = new QRadioButton(QStringLiteral("رسمی"), radios);
  m_radioOfficial->setObjectName(QStringLiteral("OfficialRadio"));
  m_radioUnofficial = new QRadioButton(QStringLiteral("غیر رسمی"), radios);
  m_radioUnofficial->setObjectName(QStringLiteral("UnofficialRadio"));
  m_radioAll->setChecked(true);
  for (QRadioButton *r : {m_radioAll, m_radioOfficial, m_radioUnofficial}) {
    radioRow->addWidget(r);
    // clicked comes from the user's click and not from setChecked(), so showTaxAttention() can
    // reset the group without an extra read. toggled would also fire twice for one change, once
    // for each button involved.
    connect(r, &QRadioButton::clicked, this, [this] { filter(); });
  }
  radioRow->addStretch();
  layout->addWidget(radios);

  // One tab per kind, each with its grid and the summary of its ticked rows.
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("FactorTabs"));
  const QString titles[] = {QStringLiteral("همه"), QStringLiteral("(F1) فروش"), QStringLiteral("(F2) خرید"),
                            QStringLiteral("(F3) پیش فاکتور")};
  for (int i = 0; i < 4; ++i) {
    auto *page = new QWidget(m_tabs);
    auto *pageLayout = new QVBoxLayout(page);
    // Only tab 0 mixes the kinds; the flag gives its grid a kind column and takes the sum footers
    // off its amounts.
    ZvGrid *grid = makeGrid(kGridNames[i], i == 0);
    grid->setParent(page);
    auto *selection = new QLabel(kNoSelection, page);
    selection->setObjectName(QLatin1String(kSelectionNames[i]));
    pageLayout->addWidget(grid, 1);
    if (i == 0) {
      m_kindSums = new QLabel(page);
      m_kindSums->setObjectName(QStringLiteral("KindSumsLabel"));
      m_kindSums->setTextInteractionFlags(Qt::TextSelectableByMouse);
      pageLayout->addWidget(m_kindSums);
      // Recalculated after a load and again whenever the model reports new footers, so the sums
      // per kind follow the rows of this grid, whose amount columns have no footer of their own.
      auto sums = [this, grid] { m_kindSums->setText(InvoiceLinesGrid::KindSumsOf(grid).text()); };
      connect(grid, &ZvGrid::dataLoaded, this, sums);
      connect(grid->model(), &ZvGridModel::footersChanged, this, sums);
    }
    pageLayout->addWidget(selection);
    // showSelection() writes to the label of the open tab, whichever grid sent the signal. That
    // fits because ticks are made in the open grid, and filter() sets the label again after each
    // load.
    connect(grid, &ZvGrid::tickedChanged, this, &TFactorOutListForm::showSelection);
    // Appended in tab order: grid() and selectionLabel() look both lists up by the current tab
    // index.
    m_grids << grid;
    m_selection << selection;
    m_tabs->addTab(page, titles[i]);
  }
  // Connected only after the four tabs are in: adding the first tab to an empty QTabWidget already
  // emits currentChanged, which would run filter() on a half-built form.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this] { filter(); });
  layout->addWidget(m_tabs, 1);

  auto *buttons = new QHBoxLayout;
  for (QAction *a : {m_new, m_preview, m_selectAll, m_unselectAll}) {
    QPushButton *b = commandButton(this, a);
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  layout->addLayout(buttons);

  // Enter runs the filter (on a focused button it presses the button); Insert a
  // new invoice; F1-F3 the kinds' tabs; Esc goes home; a double-click previews.
  auto *keys = new ListKeys(this);
  for (ZvGrid *grid : m_grids)
    keys->addGrid(grid, {nullptr, m_filter, nullptr, m_preview});
  keys->setSearch(m_filter).addKey(Qt::Key_Insert, m_new).addKey(Qt::Key_Escape, m_return);
  // F1 + tab - 1 gives F1 for tab 1 (sale) and F3 for tab 3 (pro-forma). Pressing the key of the
  // tab already open emits no currentChanged, so nothing is read again.
  for (int tab = 1; tab <= 3; ++tab)
    keys->addKey(Qt::Key_F1 + tab - 1, [this, tab] { m_tabs->setCurrentIndex(tab); });

  filter();
  grid()->view()->setFocus();
}

void TFactorOutListForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // After the docking has settled, which may move the focus to the page.
  QTimer::singleShot(0, this, [this] {
    // Focus already on a control inside the form is left alone. isAncestorOf() is false for the
    // form itself, so focus resting on the bare page still moves to the grid. Visibility is tested
    // again because the form may have been hidden before the timer fired.
    QWidget *focused = QApplication::focusWidget();
    if (isVisible() && (!focused || !isAncestorOf(focused)))
      grid()->view()->setFocus(Qt::OtherFocusReason);
  });
}

// Builds one tab's grid with its columns, ticks and detail panel, but no rows; filter() loads
// those. FactorId, FactorTypeId and Cancelled are used by field name without being columns, so the
// list statement has to return them too.
ZvGrid *TFactorOutListForm::makeGrid(const char *name, bool everyKind) {
  auto *grid = new ZvGrid(this);
  grid->setObjectName(QLatin1String(name));
  const QString money = QStringLiteral("#,##0");
  // Under "همه" sales and purchases stand together: their amounts are summed per kind below the grid, never in one footer.
  auto amount = [&](const char *field, const QString &title) {
    return ZvGridColumn(field, title, 115).withFormat(money).withFooter(everyKind ? ZvFooterKind::None : ZvFooterKind::Sum);
  };
  QVector<ZvGridColumn> columns{ZvGridColumn("FactorNo", QStringLiteral("ش فاکتور"), 80).withFooter(ZvFooterKind::Count)};
  if (everyKind)
    columns << ZvGridColumn("FactorTypeName", QStringLiteral("نوع"), 105); // "برگشت از فروش" whole
  columns << ZvGridColumn("FactorDate", QStringLiteral("تاریخ"), 90).withDirection(Qt::LeftToRight)
          << ZvGridColumn("PersonFullName", QStringLiteral("مشتری"), 200)
          << ZvGridColumn("FactorPrintTypeName", QStringLiteral("نوع فاکتور"), 80)
          << ZvGridColumn("NaghdPayStr", QStringLiteral("نحوه پرداخت"), 85)
          << amount("SumPrice", QStringLiteral("جمع مبلغ")) << amount("SumTakhfif", QStringLiteral("جمع تخفیف"))
          << amount("SumTax", QStringLiteral("جمع مالیات")) << amount("TotalPrice", QStringLiteral("مبلغ پرداختی"))
          << ZvGridColumn("PayStr", QStringLiteral("وضعیت پرداخت"), 100)
          << ZvGridColumn("TaxStateName", QStringLiteral("وضعیت سامانه مودیان"), 150);
  grid->setColumns(columns);
  grid->model()->setFooterExclusion(QStringLiteral("Cancelled")); // a cancelled sale counts in no sum
  grid->setTickBoxes(true);
  // The total of this field over the ticked rows is the sum that showSelection() receives.
  grid->setTickSumField(QStringLiteral("TotalPrice"));
  grid->setSearchPanel(true);
  grid->setDetailPanel(true);
  grid->setDetailPanelHeights(120, 30);
  InvoiceLinesGrid::SetColumns(grid->detailGrid(), QStringLiteral("قیمت"), true);
  grid->detailGrid()->setObjectName(QLatin1String(name) + QStringLiteral("Details"));
  // Fetches the invoice when its panel needs lines, so the list query carries none. If the load
  // fails or finds nothing, the optional stays empty and the panel shows no lines instead of those
  // of another row. The lambda holds the grid it is installed on, not the open tab's.
  grid->setDetailLoader([grid](ZvGrid *detail, int row) {
    std::optional<Invoice> invoice;
    storeOrRecord([&] { invoice = LoadInvoice(grid->value(row, QStringLiteral("FactorId")).toLongLong()); });
    InvoiceLinesGrid::ShowLines(detail, invoice ? invoice->lines : QVector<InvoiceLine>());
  });
  return grid;
}

// value() yields nullptr for an index outside the list, such as the -1 of a tab widget without
// tabs; showSelection() tests its label for that.
ZvGrid *TFactorOutListForm::grid() const { return m_grids.value(m_tabs->currentIndex()); }
QLabel *TFactorOutListForm::selectionLabel() const { return m_selection.value(m_tabs->currentIndex()); }

// Only collects what the controls hold; date checks are in filter(), and the year goes on as typed
// for BuildListStatement to judge. With the purchase tab open and the official radio checked,
// factorTypeId is Purchase and printTypeChoice is Official.
ListFilter TFactorOutListForm::currentFilter() const {
  ListFilter f;
  f.factorTypeId = kTabKinds[std::max(0, m_tabs->currentIndex())];
  // The radio group and the print type box are two separate filters in two separate fields;
  // setting one does not change the other.
  f.printTypeChoice = m_radioOfficial->isChecked() ? Official : m_radioUnofficial->isChecked() ? Unofficial : 0;
  f.printTypeId = m_printType->value().toInt();
  f.fromDate = m_from->text().trimmed();
  f.toDate = m_to->text().trimmed();
  f.personId = m_personId;
  f.fiscalYear = m_year->text().trimmed();
  f.unpaidOnly = m_unpaid->isChecked();
  f.taxFilter = m_taxState->value().toInt();
  return f;
}

void TFactorOutListForm::followOtherStations() {
  // Testing the open tab is enough, because filter() clears the rows of the others. With even one
  // row ticked the rows stay as they were read, and only the message appears.
  if (grid()->tickedCount() > 0) {
    message(QStringLiteral("ایستگاه دیگری فاکتورها را تغییر داد؛ این فهرست به‌روز نیست. برای بازخوانی «فیلتر» را بزنید."),
            true);
    return;
  }
  // The id is read from the old rows, before filter() replaces them.
  filterAndLocate(grid()->currentValue(QStringLiteral("FactorId")).toLongLong());
}

void TFactorOutListForm::message(const QString &text, bool error) {
  TLib::InformationLabel(m_info, text, error ? TLib::FailureColor() : TLib::SuccessColor(), false);
}

// All checks come before any grid is touched, so a bad date or a refused statement leaves the rows
// on screen as they were, with a message and the focus on a box to correct.
void TFactorOutListForm::filter() {
  for (ShamsiDateEdit *date : {m_from, m_to})
    if (!date->isValid()) {
      message(date->checkMessage().isEmpty() ? QStringLiteral("تاریخ معتبر نیست.") : date->checkMessage(), true);
      date->setFocus();
      return;
    }
  const ListStatement statement = BuildListStatement(currentFilter());
  // The dates have passed their own check by now, so a refusal here sends the user to the year
  // box.
  if (!statement.ok()) {
    message(statement.error, true);
    m_year->setFocus();
    return;
  }
  ZvGrid *current = grid();
  // Only the open tab holds rows, so a list of every invoice is held once; the
  // memory the others give back is what the new rows are read into.
  for (ZvGrid *other : m_grids)
    if (other != current && other->recordCount() > 0)
      other->clear();
  // A failed read returns before the timer restarts, so refreshShown() does not take it for a
  // fresh list.
  if (!storeOrRecord([&] { current->open(statement.sql, statement.params); }))
    return;
  m_sinceFilter.start();
  showSelection(current->tickedCount(), current->tickedSum());
  TaxQueueNotice::notify(); // an invoice saved, deleted or sent meanwhile
}

// Sets every filter before the single read at the end, since one left over, such as today's date
// in the upper box or a chosen customer, could hide waiting invoices.
void TFactorOutListForm::showTaxAttention() {
  clearPerson();
  m_from->clear();
  m_to->clear();
  m_printType->setCurrentIndex(-1);
  m_year->clear();
  m_unpaid->setChecked(false);
  m_radioAll->setChecked(true);
  m_taxState->setValue(QString::number(int(TaxFilter::Attention)));
  // Changing the tab runs filter() through currentChanged, but setting the index it already has
  // emits nothing. Hence the two branches, which give one read either way.
  if (m_tabs->currentIndex() != 0)
    m_tabs->setCurrentIndex(0); // reads the list
  else
    filter();
}

void TFactorOutListForm::showSelection(int count, qint64 sum) {
  QLabel *label = selectionLabel();
  if (!label)
    return;
  if (count == 0) {
    label->setText(kNoSelection);
  } else if (m_tabs->currentIndex() == 0) {
    // Ticked rows of every kind: summed per kind, as under the grid.
    const QVariantList kinds = grid()->tickedValues(QStringLiteral("FactorTypeId"));
    // Both lists are paired by position, one entry per ticked row. A ticked sale of 500 and a
    // purchase of 200 are added under their own kinds and not shown as 700; the sum argument goes
    // unused on this tab.
    const QVariantList amounts = grid()->tickedValues(QStringLiteral("TotalPrice"));
    KindSums sums;
    for (int i = 0; i < kinds.size() && i < amounts.size(); ++i)
      sums.add(kinds.at(i).toInt(), amounts.at(i).toLongLong());
    label->setText(QStringLiteral("انتخاب شده : %1 ، ").arg(count) + sums.text());
  } else {
    label->setText(QStringLiteral("انتخاب شده : %1 ، جمع مبلغ : %2").arg(count).arg(ZvGrid::formatNumber(sum)));
  }
}

void TFactorOutListForm::refreshShown() {
  // Spares a second read when the caller that closed the window has just reloaded, as preview()
  // does: 999 ms after a read this returns, at 1000 ms it reads. Before the first successful read
  // the timer is invalid and nothing is skipped.
  if (m_sinceFilter.isValid() && m_sinceFilter.elapsed() < 1000)
    return;
  const int row = grid()->currentRow();
  filterAndLocate(row >= 0 ? grid()->value(row, QStringLiteral("FactorId")).toLongLong() : 0);
}

// An id of 0 means there is no row to return to. If filter() stops at a check, the search runs
// over the rows still shown.
void TFactorOutListForm::filterAndLocate(qint64 factorId) {
  filter();
  if (factorId != 0)
    grid()->locate(QStringLiteral("FactorId"), factorId);
}

// The globals are the editor's input and must be set before it is constructed. EditFactorId is 0
// for a new invoice and is read back after the dialog closes.
void TFactorOutListForm::newFactor() {
  const int kind = kTabKinds[std::max(0, m_tabs->currentIndex())];
  EditFactorId = 0;
  IsNewFactor = true;
  OpenPreviewAfterSave = true;
  // The tab for all kinds has kind 0, which is no invoice kind, so a new invoice starts as a sale
  // there; on the purchase tab it starts as a purchase.
  DefaultFactorTypeId = kind == 0 ? Sale : kind;
  TLib::ShowDialog(new TFactorOutEditForm);
  // Kept in a local, so the second reload finds the same invoice whatever the preview does with
  // the global.
  const qint64 saved = EditFactorId;
  filterAndLocate(saved);
  if (LastSavedFactorId != 0) {
    ShowSavedFactorPreview();
    // The preview may have paid, converted or deleted it.
    filterAndLocate(saved);
  }
}

void TFactorOutListForm::preview() {
  ZvGrid *g = grid();
  if (g->currentRow() < 0) {
    TLib::Message(QStringLiteral("هیچ موردی انتخاب نشده است."), ZvMsgType::Warning, ZvMsgButton::Ok);
    return;
  }
  // Taken before the dialog opens, so the reload afterwards returns to this invoice even if the
  // current row has changed meanwhile.
  const qint64 id = g->currentValue(QStringLiteral("FactorId")).toLongLong();
  PreviewFactorId = id;
  TLib::ShowDialog(new TFactorPreviewForm);
  filterAndLocate(id);
}

void TFactorOutListForm::personSearch() {
  PersonSearchHideNew = true;
  // Reset first, so that closing the search without a choice leaves 0 and the present customer
  // filter stays, instead of an earlier pick being applied again.
  SelectedPersonId = 0;
  TLib::ShowDialog(new TPersonSearchForm);
  if (SelectedPersonId != 0)
    setPersonFilter(SelectedPersonId, SelectedPersonName);
  m_person->setFocus();
}

void TFactorOutListForm::setPersonFilter(qint64 personId, const QString &name) {
  m_personId = personId;
  m_person->setText(name);
}

void TFactorOutListForm::clearPerson() {
  m_personId = 0;
  m_person->clear();
}

// Double-clicking the customer box drops that filter, and returning true keeps the click from the
// line edit, which would select a word. The list is not read here; the change shows at the next
// filter().
bool TFactorOutListForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_person && event->type() == QEvent::MouseButtonDblClick) {
    clearPerson();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TFactorOutListForm::selectAll() { grid()->tickAll(); }
void TFactorOutListForm::unselectAll() { grid()->untickAll(); }

// Only the customer filter is dropped on leaving; dates, year, print type and tax state stay as
// set, and the rows are not read again here.
void TFactorOutListForm::returnToMenu() {
  clearPerson();
  TLib::ShowHomePage();
}
