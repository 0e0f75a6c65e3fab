/*
 * Lists the customers who owe, with filters for group, city and least debt, and commands to open,
 * print, save or export them. The constructor builds the actions and boxes, then load() turns the
 * boxes into a filter, fetches the debtors into m_rows and copies them to the grid. Printing and
 * PDF work from m_rows through table(), while the export reads the grid. load() runs again on the
 * show command, after the customer's file reports a change, and when another station's "Factor"
 * news arrives.
 */
#include "money/debtorsform.h"

#include "common/textchecks.h"
#include "controls/checkedcontrols.h"
#include "controls/fieldchecks.h"
#include "controls/zvgrid.h"
#include "customers/core/customer_report.h"
#include "invoices/core/invoice_store.h"
#include "report/tablereportcommands.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/listkeys.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/otherstations.h"
#include "windowservices/windowopeners.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EditorParts;

TDebtorsForm::TDebtorsForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DebtorsForm"));
  setWindowTitle(QStringLiteral("بدهکاران"));
  setLayoutDirection(Qt::RightToLeft);
  QAction *show = addCommand(this, "aShow", QStringLiteral("نمایش"), [this] { load(); });
  QAction *doc = addCommand(this, "aShowDoc", QStringLiteral("مشاهده پرونده"), [this] { showDoc(); });
  QAction *print = addCommand(this, "aPrint", QStringLiteral("چاپ"), [this] {
    TableReportCommands::Print(table(), Report::Paper::A4, this);
  });
  QAction *pdf = addCommand(this, "aSavePdf", QStringLiteral("ذخیره PDF"), [this] {
    TableReportCommands::SavePdf(table(), Report::Paper::A4, this, QStringLiteral("بدهکاران"));
  });
  QAction *excel = addCommand(this, "aExportExcel", QStringLiteral("انتقال داده به اکسل"),
                              [this] { TableReportCommands::ExportRows(m_grid, this); });
  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [] { TLib::ShowHomePage(); });
  // The signal fires only when print's state changes, so both actions start out in their own
  // default state and move together afterwards.
  connect(print, &QAction::enabledChanged, pdf, &QAction::setEnabled); // a PDF is a print
  if (!TLib::HasWindowOpener(TLib::CrossWindow::PersonDoc))
    doc->setEnabled(false);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(listHeadingRow(this, QStringLiteral("بدهکاران"), &m_info, back));
  auto *filters = new QHBoxLayout;
  m_group = new ZvCombo(this);
  m_group->setObjectName(QStringLiteral("GroupCombo"));
  // The values are the numbers load() puts in PersonGroupId as they stand; the "all" entry carries
  // 0, and the city box uses the same 0 for "all".
  m_group->addValueItem(QStringLiteral("همه"), QStringLiteral("0"));
  m_group->addValueItem(QStringLiteral("حقیقی"), QStringLiteral("1"));
  m_group->addValueItem(QStringLiteral("حقوقی"), QStringLiteral("2"));
  m_group->setCurrentIndex(0);
  m_city = new ZvCombo(this);
  m_city->setObjectName(QStringLiteral("CityCombo"));
  m_city->addValueItem(QStringLiteral("همه"), QStringLiteral("0"));
  QVector<TLib::ListItem> cities;
  // The result is ignored on purpose of opening: if the cities can't be read the list stays empty
  // and the box offers only "all".
  storeOrRecord([&] { cities = Customers::AllCities(); });
  for (const TLib::ListItem &c : cities)
    m_city->addValueItem(c.name, QString::number(c.id));
  m_city->setCurrentIndex(0);
  m_minimum = new ZvEdit(this);
  m_minimum->setObjectName(QStringLiteral("MinimumEdit"));
  m_minimum->setDataBound(false);
  m_minimum->setLayoutDirection(Qt::LeftToRight);
  m_minimum->setMaxLength(26);
  // The text is reworked as the user types, so load() passes it through PriceToString before
  // reading a number from it.
  connect(m_minimum, &QLineEdit::textChanged, this, [this] { TLib::PriceEdit(m_minimum); });
  filters->addWidget(new QLabel(QStringLiteral("گروه :"), this));
  filters->addWidget(m_group);
  filters->addWidget(new QLabel(QStringLiteral("شهر :"), this));
  filters->addWidget(m_city);
  filters->addWidget(new QLabel(QStringLiteral("بدهی از (ریال) :"), this));
  filters->addWidget(m_minimum);
  filters->addWidget(commandButton(this, show));
  filters->addStretch();
  layout->addLayout(filters);

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("DebtorsGrid"));
  const QString money = QStringLiteral("#,##0");
  // The names must match the field names load() gives to setRows, or a column has nothing to show.
  m_grid->setColumns({ZvGridColumn("PersonFullName", QStringLiteral("مشتری"), 220).withFooter(ZvFooterKind::Count),
                      ZvGridColumn("Mobile", QStringLiteral("موبایل"), 110).withDirection(Qt::LeftToRight),
                      ZvGridColumn("Owed", QStringLiteral("مانده بدهی"), 130).withFormat(money).withFooter(ZvFooterKind::Sum),
                      ZvGridColumn("OldestUnpaid", QStringLiteral("قدیمی‌ترین فاکتور پرداخت نشده"), 170)
                          .withDirection(Qt::LeftToRight),
                      ZvGridColumn("Days", QStringLiteral("روز"), 60)});
  m_grid->setSearchPanel(true);
  layout->addWidget(m_grid, 1);
  // Enter and a double-click open the customer's file; refused, they do nothing.
  (new ListKeys(this))->addGrid(m_grid, {nullptr, doc, nullptr});
  auto *commands = new QHBoxLayout;
  for (QAction *a : {doc, print, pdf, excel})
    commands->addWidget(commandButton(this, a));
  commands->addStretch();
  layout->addLayout(commands);
  // Must come after the boxes and the grid are built, because load() reads the filters and fills
  // the grid through their pointers.
  load();
  // Another station's sale, payment or delete moves what is owed.
  new OtherStations(this, {QStringLiteral("Factor")},
                    ReloadKeepingRow(m_grid, QStringLiteral("PersonId"), [this] { load(); }));
}

// Uses the rows of the last successful load, not the filter boxes as they stand now; the date is
// taken afresh at each call.
Report::TableReport TDebtorsForm::table() const { return Money::DebtorsTable(m_rows, Invoices::Today()); }

void TDebtorsForm::load() {
  Money::DebtorFilter f;
  f.PersonGroupId = m_group->value().toInt();
  f.CityId = m_city->value().toLongLong();
  // An empty or unreadable minimum converts to 0 and is raised to 1, so customers owing nothing
  // stay out; 5000 stays 5000.
  f.minimum = qMax<qint64>(1, TLib::PriceToString(m_minimum->text()).toLongLong());
  // m_rows is assigned only when the query succeeds, so after a failure the old rows and the grid
  // still agree.
  if (!storeOrRecord([&] { m_rows = Money::Debtors(f, Invoices::Today()); }))
    return;
  QVector<QVariantList> rows;
  rows.reserve(m_rows.size());
  // The values follow the order of the names given to setRows below. PersonId has no visible
  // column, but showDoc() and the row-keeping reload look it up.
  for (const Money::Debtor &d : m_rows)
    rows.append({d.PersonId, d.PersonFullName, d.Mobile, d.owed, d.oldestUnpaid, d.days});
  m_grid->setRows({QStringLiteral("PersonId"), QStringLiteral("PersonFullName"), QStringLiteral("Mobile"),
                   QStringLiteral("Owed"), QStringLiteral("OldestUnpaid"), QStringLiteral("Days")},
                  rows);
}

void TDebtorsForm::showDoc() {
  if (m_grid->currentRow() < 0)
    return;
  // A true result reloads the list, since what the customer owes may have changed while the file
  // was open.
  if (TLib::OpenCrossWindow(TLib::CrossWindow::PersonDoc, int(m_grid->currentValue(QStringLiteral("PersonId")).toLongLong())))
    load();
}
