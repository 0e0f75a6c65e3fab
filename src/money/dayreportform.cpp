/*
 * Shows the report of one day, for one user or all, in a two-column grid and offers it for
 * printing, PDF and Excel. load() checks the date, reads the figures into m_report and fills the
 * grid from table(). The print and PDF commands call table() again, so their figures are those
 * last loaded, while the Excel export works from the grid. The constructor builds the controls
 * first and then loads once.
 */
#include "money/dayreportform.h"

#include "controls/checkedcontrols.h"
#include "controls/shamsidateedit.h"
#include "controls/zvgrid.h"
#include "invoices/core/invoice_store.h"
#include "report/tablereportcommands.h"
#include "windowservices/dialogservices.h"
#include "windowservices/editorparts.h"
#include "windowservices/mainwindowhost.h"
#include "windowservices/otherstations.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EditorParts;

TDayReportForm::TDayReportForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DayReportForm"));
  setWindowTitle(QStringLiteral("گزارش روز"));
  setLayoutDirection(Qt::RightToLeft);
  QAction *show = addCommand(this, "aShow", QStringLiteral("نمایش"), [this] { load(); });
  QAction *print = addCommand(this, "aPrint", QStringLiteral("چاپ A4"), [this] {
    TableReportCommands::Print(table(), Report::Paper::A4, this);
  });
  QAction *print80 = addCommand(this, "aPrint80", QStringLiteral("چاپ رسید ۸۰ میلی‌متری"), [this] {
    TableReportCommands::Print(table(), Report::Paper::Roll80, this);
  });
  QAction *pdf = addCommand(this, "aSavePdf", QStringLiteral("ذخیره PDF"), [this] {
    // A slash would act as a folder separator in a file name, so 1403/05/12 becomes 1403-05-12.
    // The copy is needed because replace() changes the string it is called on, which would alter
    // m_report.day.
    TableReportCommands::SavePdf(table(), Report::Paper::A4, this,
                                 QStringLiteral("گزارش روز ") + QString(m_report.day).replace(QLatin1Char('/'), QLatin1Char('-')));
  });
  QAction *excel = addCommand(this, "aExportExcel", QStringLiteral("انتقال داده به اکسل"),
                              [this] { TableReportCommands::ExportRows(m_grid, this); });
  QAction *back = addCommand(this, "aReturn", QStringLiteral("بازگشت"), [] { TLib::ShowHomePage(); });
  connect(print, &QAction::enabledChanged, pdf, &QAction::setEnabled); // a PDF is a print

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(listHeadingRow(this, QStringLiteral("گزارش روز"), &m_info, back));
  auto *filters = new QHBoxLayout;
  m_day = new ShamsiDateEdit(this);
  m_day->setObjectName(QStringLiteral("DayEdit"));
  m_day->setText(Invoices::Today());
  m_user = new ZvCombo(this);
  m_user->setObjectName(QStringLiteral("UserCombo"));
  // The value 0 stands for all users and is passed on to ReadDayReport as the user id.
  m_user->addValueItem(QStringLiteral("همه کاربران"), QStringLiteral("0"));
  QVector<TLib::ListItem> users;
  // The result is not tested: if the users cannot be read, the list stays empty and the form still
  // opens with the entry for all users.
  storeOrRecord([&] { users = Money::ReportUsers(); });
  for (const TLib::ListItem &u : users)
    m_user->addValueItem(u.name, QString::number(u.id));
  m_user->setCurrentIndex(0);
  filters->addWidget(new QLabel(QStringLiteral("تاریخ :"), this));
  filters->addWidget(m_day);
  filters->addWidget(new QLabel(QStringLiteral("کاربر :"), this));
  filters->addWidget(m_user);
  filters->addWidget(commandButton(this, show));
  filters->addStretch();
  layout->addLayout(filters);

  m_grid = new ZvGrid(this);
  m_grid->setObjectName(QStringLiteral("DayGrid"));
  // Sorting is off because the rows stand in the report's own order and the last one is its
  // footer.
  m_grid->setColumns({ZvGridColumn("Title", QStringLiteral("شرح"), 320).notSortable(),
                      ZvGridColumn("Amount", QStringLiteral("مبلغ (ریال)"), 180).notSortable().withDirection(Qt::LeftToRight)});
  layout->addWidget(m_grid, 1);

  auto *commands = new QHBoxLayout;
  for (QAction *a : {print, print80, pdf, excel})
    commands->addWidget(commandButton(this, a));
  commands->addStretch();
  layout->addLayout(commands);
  // Comes after the controls are built, because load() uses the date field, the user list, the
  // grid and the info label.
  load();
  // The other counters' sales and payments of the day.
  new OtherStations(this, {QStringLiteral("Factor")},
                    ReloadKeepingRow(m_grid, QStringLiteral("Title"), [this] { load(); }));
}

Report::TableReport TDayReportForm::table() const {
  return Money::DayReportTable(m_report, m_user->currentText());
}

void TDayReportForm::load() {
  // An invalid date leaves m_report and the grid at the last loaded day, with only the label
  // telling of it.
  if (!m_day->isValid()) {
    TLib::InformationLabel(m_info, QStringLiteral("تاریخ معتبر نیست."), TLib::FailureColor(), false);
    return;
  }
  // m_report is assigned only when the read has returned, so a failed read keeps the earlier
  // figures.
  if (!storeOrRecord([&] { m_report = Money::ReadDayReport(m_day->date(), m_user->value().toLongLong()); }))
    return;
  const Report::TableReport t = table();
  QVector<QVariantList> rows;
  // value() gives an empty text for a missing cell, so a short row or footer does not read out of
  // range.
  for (const QStringList &r : t.rows)
    rows.append({r.value(0), r.value(1)});
  rows.append({t.footer.value(0), t.footer.value(1)});
  m_grid->setRows({QStringLiteral("Title"), QStringLiteral("Amount")}, rows);
  // Clears away the message an earlier invalid date may have left.
  m_info->hide();
}
