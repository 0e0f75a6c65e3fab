/*
 * Turns a table of strings into right-to-left HTML, has QTextDocument break it into pages, and
 * paints those onto a printer or PDF device. WriteReportPdf opens a writer on a temporary file and
 * calls PaintReport, which sets the paper, has FillDocument build the content and then draws page
 * by page. Nothing is kept between calls, and the paper choice decides font size, borders and page
 * length.
 */
#include "report/core/tablereport.h"

#include "common/atomicreplace.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextOption>

namespace Report {

namespace {

QString cell(const QString &text, bool number, const char *tag) {
  // Numbers, dates and codes keep their own order inside right-to-left text.
  const QString shown = number ? QStringLiteral("\u2066") + text.toHtmlEscaped() + QStringLiteral("\u2069")
                               : text.toHtmlEscaped();
  // The three-argument arg() fills its places in one pass, so a "%1" inside the cell's own text
  // stays as it is.
  return QStringLiteral("<%1 align=\"%2\">%3</%1>")
      .arg(QLatin1String(tag), number ? QStringLiteral("left") : QStringLiteral("right"), shown);
}

// The rich-text engine lays tables out left to right: the first column is
// written last so that it stands at the right.
QString row(const QStringList &cells, const QVector<int> &numbers, const char *tag) {
  QString html = QStringLiteral("<tr>");
  for (int i = int(cells.size()) - 1; i >= 0; --i)
    html += cell(cells.at(i), numbers.contains(i), tag);
  return html + QStringLiteral("</tr>");
}

// rows counts the body rows alone, so the fixed 60 mm must also hold the title, notes, headers and
// footer. Twenty rows give 60 + 6 * 20 = 180 mm; content that needs more runs on to another page.
QPageLayout layoutFor(Paper paper, int rows) {
  if (paper == Paper::A4)
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
  // One long page on the roll: about 6 mm a row and room for the title.
  const double height = 60 + 6.0 * rows;
  return QPageLayout(QPageSize(QSizeF(80, height), QPageSize::Millimeter), QPageLayout::Portrait,
                     QMarginsF(3, 3, 3, 3), QPageLayout::Millimeter);
}

} // namespace

void FillDocument(QTextDocument &document, const TableReport &r, Paper paper) {
  const bool roll = paper == Paper::Roll80;
  QString html = QStringLiteral("<html><body dir=\"rtl\" style=\"font-family: Vazirmatn; font-size: %1pt;\">")
                     .arg(roll ? 7 : 10);
  html += QStringLiteral("<h3 align=\"center\">%1</h3>").arg(r.title.toHtmlEscaped());
  for (const QString &note : r.notes)
    html += QStringLiteral("<p align=\"center\">%1</p>").arg(note.toHtmlEscaped());
  html += QStringLiteral("<table width=\"100%\" border=\"%1\" cellspacing=\"0\" cellpadding=\"%2\">")
              .arg(roll ? 0 : 1)
              .arg(roll ? 1 : 3);
  // No number columns are passed for the headers, so the captions keep right-to-left order and
  // stand at the right.
  if (!r.headers.isEmpty())
    html += row(r.headers, {}, "th");
  for (const QStringList &cells : r.rows)
    html += row(cells, r.numberColumns, "td");
  if (!r.footer.isEmpty())
    html += row(r.footer, r.numberColumns, "th");
  html += QStringLiteral("</table></body></html>");
  QTextOption option = document.defaultTextOption();
  option.setTextDirection(Qt::RightToLeft);
  document.setDefaultTextOption(option);
  document.setHtml(html);
}

void PaintReport(const TableReport &report, Paper paper, QPagedPaintDevice *device) {
  // The layout comes first because the page rectangle below is read from it and the painter starts
  // on a page of that size.
  device->setPageLayout(layoutFor(paper, int(report.rows.size())));
  QTextDocument document;
  document.setDocumentMargin(0);
  FillDocument(document, report, paper);
  const QRectF page = device->pageLayout().paintRectPixels(device->logicalDpiX());
  // Laid out at 72 dpi points, painted scaled to the device.
  const double scale = device->logicalDpiX() / 72.0;
  // At 300 dpi the scale is 300 / 72, about 4.17, so a paint area 1250 pixels wide becomes 300
  // points.
  document.setPageSize(QSizeF(page.width() / scale, page.height() / scale));
  QPainter painter(device);
  const int pages = document.pageCount();
  for (int i = 0; i < pages; ++i) {
    if (i > 0)
      device->newPage();
    painter.save();
    painter.scale(scale, scale);
    // Applied after the scale, so the shift is in document points: page i moves up by i page
    // heights, and the clip keeps its neighbours out.
    painter.translate(0, -i * document.pageSize().height());
    const QRectF clip(0, i * document.pageSize().height(), document.pageSize().width(), document.pageSize().height());
    document.drawContents(&painter, clip);
    painter.restore();
  }
}

bool WriteReportPdf(const TableReport &report, Paper paper, const QString &path, QString *error) {
  // Written beside the target and renamed over it: a failure leaves the old file.
  const QString temporary = AtomicReplace::BesidePath(path, QStringLiteral("pdf"));
  {
    // The inner block ends the writer, and with it the file, before the file is checked, synced
    // and renamed.
    QPdfWriter writer(temporary);
    writer.setResolution(300);
    writer.setTitle(report.title);
    PaintReport(report, paper, &writer);
  }
  QString why;
  if (!QFile::exists(temporary) || !AtomicReplace::SyncFile(temporary) ||
      !AtomicReplace::RenameOver(temporary, path, &why)) {
    QFile::remove(temporary);
    // An empty reason means the file was not created or not synced, since only RenameOver is given
    // the string to fill.
    if (error)
      *error = why.isEmpty() ? QStringLiteral("%1 cannot be written").arg(path) : why;
    return false;
  }
  return true;
}

} // namespace Report
