// The commands of every window that shows a table report: print it on A4 or
// the 80 mm roll (the print dialog), save it as PDF, and export the grid's rows.
#pragma once

#include "report/core/tablereport.h"

class QWidget;
class ZvGrid;

namespace TableReportCommands {

// The print dialog, then the report on the chosen printer; false when cancelled.
bool Print(const Report::TableReport &report, Report::Paper paper, QWidget *parent);

// Asks for the file; the message is shown in place of a dialog when writing fails.
bool SavePdf(const Report::TableReport &report, Report::Paper paper, QWidget *parent, const QString &suggestedName);

// Every shown row of the grid into a workbook the user names.
bool ExportRows(ZvGrid *grid, QWidget *parent);

} // namespace TableReportCommands
