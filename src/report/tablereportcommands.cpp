/*
 * Runs the table report commands: each asks the user in a dialog, does the work and returns true
 * only when it was carried through. An empty file name or a cancelled print dialog ends the
 * command silently with false. A failed write also gives false, but only after a message with the
 * reason that the writer left in why.
 */
#include "report/tablereportcommands.h"

#include "controls/zvgrid.h"
#include "windowservices/messagedialog.h"
#include "windowservices/seams.h"

#include <QPrintDialog>
#include <QPrinter>

namespace TableReportCommands {

bool Print(const Report::TableReport &report, Report::Paper paper, QWidget *parent) {
  // Built before the dialog, because QPrintDialog stores the user's choices in this object and
  // PaintReport then paints on it.
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("چاپ ") + report.title);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  Report::PaintReport(report, paper, &printer);
  return true;
}

bool SavePdf(const Report::TableReport &report, Report::Paper paper, QWidget *parent, const QString &suggestedName) {
  QString path = Seams::getSaveFileName(parent, QStringLiteral("ذخیره PDF"), suggestedName, QStringLiteral("PDF (*.pdf)"));
  if (path.isEmpty())
    return false;
  if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
    path += QStringLiteral(".pdf");
  QString why;
  if (Report::WriteReportPdf(report, paper, path, &why))
    return true;
  TLib::Message(QStringLiteral("فایل PDF ذخیره نشد: ") + why, ZvMsgType::Error, ZvMsgButton::Ok);
  return false;
}

bool ExportRows(ZvGrid *grid, QWidget *parent) {
  // An empty grid returns before any file is asked for.
  if (grid->rowCount() == 0)
    return false;
  QString path = Seams::getSaveFileName(parent, QStringLiteral("انتقال داده به اکسل"), QString(),
                                        QStringLiteral("Excel file (*.xlsx)"));
  if (path.isEmpty())
    return false;
  if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
    path += QStringLiteral(".xlsx");
  // The export takes explicit row indexes, so all of them are listed, 0 to rowCount() - 1.
  QList<int> rows;
  for (int i = 0; i < grid->rowCount(); ++i)
    rows << i;
  QString why;
  if (grid->exportRowsToXlsx(path, rows, &why))
    return true;
  TLib::Message(QStringLiteral("فایل اکسل ذخیره نشد: ") + why, ZvMsgType::Error, ZvMsgButton::Ok);
  return false;
}

} // namespace TableReportCommands
