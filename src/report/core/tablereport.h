// A titled table printed as it is: the day's report, statements, the debtors,
// low stock and stock cards. Laid out right to left on A4 or on an 80 mm
// receipt roll; the same document goes to the printer and to PDF.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class QPagedPaintDevice;
class QTextDocument;

namespace Report {

struct TableReport {
  QString title;
  QStringList notes;          // lines under the title (date, filters)
  QStringList headers;        // none: a two-column list without titles
  QVector<QStringList> rows;  // cells as shown
  QStringList footer;         // a totals row; empty for none
  QVector<int> numberColumns; // shown left to right (amounts, dates, codes)
};

enum class Paper { A4, Roll80 };

// The report as a document laid out for the paper.
void FillDocument(QTextDocument &document, const TableReport &report, Paper paper);

// Paints every page onto the device (a printer or a PDF writer) set to the paper.
void PaintReport(const TableReport &report, Paper paper, QPagedPaintDevice *device);

// The report as a PDF file; false with the reason when it cannot be written.
bool WriteReportPdf(const TableReport &report, Paper paper, const QString &path, QString *error = nullptr);

} // namespace Report
