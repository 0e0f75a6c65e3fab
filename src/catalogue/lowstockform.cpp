/*
 * Two windows share this code: a docked list of goods with low stock and a modal card with the
 * movements of one of them. The list's load reads the rows once into m_rows and fills the grid
 * from them; printing and PDF build their table from m_rows, while the Excel export takes the grid
 * itself. The chosen goods reach the card through the program-wide StockCardOptionId, which must
 * be set before the card is constructed. The card reads its data a single time, in its
 * constructor, and still opens when there is nothing to show.
 */
#include "catalogue/lowstockform.h"

#include "catalogue/core/cataloguevalues.h"
#include "controls/zvgrid.h"
#include "report/tablereportcommands.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/listkeys.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/otherstations.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EditorParts;

// The commands come first because the heading row and the buttons are built from them. Their
// lambdas read m_rows and m_grid only when a command runs, so both may be filled further down.
TLowStockForm::TLowStockForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LowStockForm"));
  setWindowTitle(QStringLiteral("کالاهای رو به اتمام"));
  setLayoutDirection(Qt::RightToLeft);
  QAction *card = addCommand(this, "aStockCard", QStringLiteral("کارت کالا"), [this] { stockCard(); });
  // Built from m_rows as last loaded, so a search or sort order in the grid has no part in the
  // printed table.
  QAction *print = addCommand(this, "aPrint", QStringLiteral("چاپ"), [this] {
    TableReportCommands::Print(Catalogue::LowStockTable(m_rows), Report::Paper::A4, this);
  });
  QAction *pdf = addCommand(this, "aSavePdf", QStringLiteral("ذخیره PDF"), [this] {
    TableReportCommands::SavePdf(Catalogue::LowStockTable(m_rows), Report::Paper::A4, this,
                                 QStringLiteral("کالاهای رو به اتمام"));
  });
  QAction *excel = addCommand(this, "aExportExcel", QStringLiteral("انتقال داده به اکسل"),
                              [this] { TableReportCommands::ExportRows(m_grid, this); });
  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [] { TLib::ShowHomePage(); });
  connect(print, &QAction::enabledChanged, pdf, &QAction::setEnabled); // a PDF is a print

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(listHeadingRow(this, QStringLiteral("کالاهای رو به اتمام"), &m_info, back));
  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("LowStockGrid"));
  const QString number = QStringLiteral("#,##0");
  // Columns find their values by the names given to setRows in load, so a name changed here must
  // change there too. KalaOptionId is in the row data without a column: it serves only to identify
  // the row.
  m_grid->setColumns({ZvGridColumn("Name", QStringLiteral("کالا"), 240).withFooter(ZvFooterKind::Count),
                      ZvGridColumn("KalaOptionCode", QStringLiteral("کد"), 100).withDirection(Qt::LeftToRight),
                      ZvGridColumn("Stock", QStringLiteral("موجودی"), 80).withFormat(number),
                      ZvGridColumn("MinNumber", QStringLiteral("حداقل"), 80).withFormat(number),
                      ZvGridColumn("LastPrice", QStringLiteral("آخرین قیمت خرید"), 130).withFormat(number),
                      ZvGridColumn("LastSupplier", QStringLiteral("آخرین فروشنده"), 180)});
  m_grid->setSearchPanel(true);
  layout->addWidget(m_grid, 1);
  // Enter and a double-click open the stock card; refused, they do nothing.
  (new ListKeys(this))->addGrid(m_grid, {nullptr, card, nullptr});
  auto *commands = new QHBoxLayout;
  for (QAction *a : {card, print, pdf, excel})
    commands->addWidget(commandButton(this, a));
  commands->addStretch();
  layout->addLayout(commands);
  // Needs m_grid, which load fills, so it cannot move above the grid's creation.
  load();
  // Another station's sale or purchase moves the stock.
  new OtherStations(this, {QStringLiteral("KalaOption")},
                    ReloadKeepingRow(m_grid, QStringLiteral("KalaOptionId"), [this] { load(); }));
}

// A failed read returns before setRows, so the grid keeps the rows it already shows.
void TLowStockForm::load() {
  if (!storeOrRecord([&] { m_rows = Catalogue::LowStock(); }))
    return;
  QVector<QVariantList> rows;
  rows.reserve(m_rows.size());
  // A missing minimum or last price becomes an empty value, not 0. The test is for presence, so a
  // minimum that is set to 0 still arrives as 0.
  for (const Catalogue::LowStockRow &r : m_rows)
    rows.append({r.KalaOptionId, r.name, r.KalaOptionCode, r.stock, r.MinNumber ? QVariant(*r.MinNumber) : QVariant(),
                 r.lastPrice ? QVariant(*r.lastPrice) : QVariant(), r.lastSupplier});
  // The names stand in the same order as the values appended above; a new field goes into both
  // lists at the same position.
  m_grid->setRows({QStringLiteral("KalaOptionId"), QStringLiteral("Name"), QStringLiteral("KalaOptionCode"),
                   QStringLiteral("Stock"), QStringLiteral("MinNumber"), QStringLiteral("LastPrice"),
                   QStringLiteral("LastSupplier")},
                  rows);
}

// Without a current row there is no id to pass on, so nothing opens.
void TLowStockForm::stockCard() {
  if (m_grid->currentRow() < 0)
    return;
  // Set before the form is created, since the constructor of TStockCardForm reads it at once.
  StockCardOptionId = m_grid->currentValue(QStringLiteral("KalaOptionId")).toLongLong();
  TLib::ShowDialog(new TStockCardForm);
}

// Everything below must cope with an empty m_card: the heading then has no name, the label
// explains the absence, the grid gets no rows and the print commands are switched off.
TStockCardForm::TStockCardForm(QWidget *parent) : QDialog(parent) {
  setUpDialog(this, QStringLiteral("StockCardForm"), QStringLiteral("کارت کالا"));
  resize(900, 560);
  // The result is not tested here; whether m_card holds a value tells the rest of the constructor
  // what to show.
  storeOrRecord([&] { m_card = Catalogue::ReadStockCard(StockCardOptionId); });
  QAction *print = addCommand(this, "aPrint", QStringLiteral("چاپ"), [this] {
    if (m_card)
      TableReportCommands::Print(Catalogue::StockCardTable(*m_card), Report::Paper::A4, this);
  });
  QAction *pdf = addCommand(this, "aSavePdf", QStringLiteral("ذخیره PDF"), [this] {
    if (m_card)
      TableReportCommands::SavePdf(Catalogue::StockCardTable(*m_card), Report::Paper::A4, this,
                                   QStringLiteral("کارت کالا"));
  });
  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [this] { reject(); });
  // Connected before the setEnabled call at the end, which reaches the PDF command only through
  // this signal.
  connect(print, &QAction::enabledChanged, pdf, &QAction::setEnabled);

  QLabel *info = nullptr;
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(headingRow(this, QStringLiteral("کارت کالا: ") + (m_card ? m_card->name : QString()), &info));
  auto *start = new QLabel(this);
  start->setObjectName(QStringLiteral("StartLabel"));
  if (m_card)
    start->setText(QStringLiteral("موجودی پیش از نخستین فاکتور: ") + ZvGrid::formatNumber(m_card->start));
  else
    start->setText(QStringLiteral("این کالا کارت موجودی ندارد (خدمات است یا دیگر وجود ندارد)."));
  layout->addWidget(start);
  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("StockCardGrid"));
  const QString number = QStringLiteral("#,##0");
  // Stock is a running figure, so the rows make sense only in the order read: from a start of 10,
  // a line with 5 in gives 15 and the next with 3 out gives 12. In and Out are summed in the
  // footer; a sum of running figures would mean nothing.
  m_grid->setColumns({ZvGridColumn("Date", QStringLiteral("تاریخ"), 90).notSortable().withDirection(Qt::LeftToRight),
                      ZvGridColumn("Text", QStringLiteral("شرح"), 300).notSortable(),
                      ZvGridColumn("In", QStringLiteral("وارده"), 90).notSortable().withFormat(number).withFooter(ZvFooterKind::Sum),
                      ZvGridColumn("Out", QStringLiteral("صادره"), 90).notSortable().withFormat(number).withFooter(ZvFooterKind::Sum),
                      ZvGridColumn("Stock", QStringLiteral("موجودی"), 90).notSortable().withFormat(number)});
  // Here a zero itself is left blank, so a line with 0 in, 3 out and stock 12 shows only 3 and 12.
  // Stock keeps its zero.
  QVector<QVariantList> rows;
  if (m_card)
    for (const Catalogue::StockCardRow &r : m_card->rows)
      rows.append({r.date, r.text, r.in ? QVariant(r.in) : QVariant(), r.out ? QVariant(r.out) : QVariant(), r.stock});
  m_grid->setRows({QStringLiteral("Date"), QStringLiteral("Text"), QStringLiteral("In"), QStringLiteral("Out"),
                   QStringLiteral("Stock")},
                  rows);
  layout->addWidget(m_grid, 1);
  auto *commands = new QHBoxLayout;
  for (QAction *a : {print, pdf})
    commands->addWidget(commandButton(this, a));
  commands->addStretch();
  commands->addWidget(commandButton(this, back));
  layout->addLayout(commands);
  // Combined with the present state so that it can only switch off: a command already disabled
  // stays disabled even when there is a card.
  print->setEnabled(print->isEnabled() && m_card.has_value());
}
