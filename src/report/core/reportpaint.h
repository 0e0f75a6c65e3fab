// Painting laid-out pages: on any QPainter (screen, printer), into a PDF file
// with embedded fonts and real text, and into PNG pictures.
#pragma once

#include "report/core/reportlayout.h"

#include <QImage>
#include <QPageLayout>
#include <QString>
#include <functional>

class QPainter;
class QPdfWriter;

namespace Report {

// Paints one page with the painter's coordinates in layout units (1/100 mm from
// the page's top-left corner). The caller sets the scale.
void paintPage(QPainter &painter, const LaidReport &report, int page);
// Paints one page scaled into a rectangle of the painter's device (keeps the aspect).
void paintPageInto(QPainter &painter, const LaidReport &report, int page, const QRectF &target);

// The template's paper: the standard size it matches, in its orientation, no margins
// (the layout already holds them).
QPageLayout pageLayoutOf(const PageSetup &page);
// The paper of laid-out pages: a roll's length is what its content needed.
QPageLayout pageLayoutOf(const LaidReport &report);

// Writes every page into a PDF file; false with a reason when it cannot be written.
// The text of the file is the printed text: every line carries its words.
bool writePdf(const LaidReport &report, const QString &path, QString *error = nullptr);
// The same page by page, for long reports: one page is held at a time.
// step(done, total), when given, is called between pages (total 0 while the
// pages are still being counted); false from it stops, and no file is left.
bool writePdf(ReportDocument &document, const QString &path, QString *error = nullptr,
              const std::function<bool(qint64 done, qint64 total)> &step = {});
// One page as a picture at the given resolution, on white.
QImage renderPage(const LaidReport &report, int page, double dotsPerInch);

// Adds Vazirmatn (regular and bold) from the folder for this process, unless the
// face is known already. The reports are designed with it.
bool installReportFonts(const QString &fontFolder);

} // namespace Report
