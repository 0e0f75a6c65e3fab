/*
 * Draws laid-out pages with QPainter and drives the PDF writer. paintPage does the drawing in
 * layout units; paintPageInto and renderPage set a scale and call it. Both writePdf forms open the
 * writer, add the pages in order and finish it, one from pages already laid out, the other
 * fetching them singly from the document. pageLayoutOf turns the template's paper into Qt's page
 * description.
 */
#include "report/core/reportpaint.h"

#include "report/core/reportpdf.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextOption>

namespace Report {

namespace {

// AlignAbsolute keeps Qt from swapping left and right when the text direction is right-to-left.
Qt::Alignment alignmentOf(HAlign a) {
  switch (a) {
  case HAlign::Left: return Qt::AlignLeft | Qt::AlignAbsolute;
  case HAlign::Center: return Qt::AlignHCenter;
  case HAlign::Right: return Qt::AlignRight | Qt::AlignAbsolute;
  }
  return Qt::AlignRight | Qt::AlignAbsolute;
}

void paintFrame(QPainter &painter, const Primitive &p) {
  QPen pen(p.color, p.lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QRectF r(p.rect);
  // A full frame is one rectangle, so its corners are mitred. Separate sides rely on the square
  // cap, which runs half a line width past each end and closes the corner where two sides meet.
  if (p.sides == FrameAll) {
    painter.drawRect(r);
    return;
  }
  if (p.sides & FrameTop)
    painter.drawLine(r.topLeft(), r.topRight());
  if (p.sides & FrameBottom)
    painter.drawLine(r.bottomLeft(), r.bottomRight());
  if (p.sides & FrameLeft)
    painter.drawLine(r.topLeft(), r.bottomLeft());
  if (p.sides & FrameRight)
    painter.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

void paintPage(QPainter &painter, const LaidReport &report, int page) {
  if (page < 0 || page >= report.pages.size())
    return;
  painter.save();
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  painter.setLayoutDirection(Qt::LeftToRight); // the page is never mirrored
  QFont currentFont;
  FontStyle currentSpec;
  for (const Primitive &p : report.pages.at(page).items) {
    switch (p.kind) {
    case Primitive::Fill:
      painter.fillRect(QRectF(p.rect), p.color);
      break;
    case Primitive::Frame:
      paintFrame(painter, p);
      break;
    case Primitive::Line:
      painter.setPen(QPen(p.color, p.lineWidth, Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(p.p1, p.p2);
      break;
    case Primitive::Image:
      if (p.image >= 0 && p.image < report.images.size())
        painter.drawImage(QRectF(p.rect), report.images.at(p.image));
      break;
    case Primitive::Text: {
      // The QFont is rebuilt when the style changes, so a run of texts in one style shares it.
      if (!(p.font == currentSpec)) {
        currentSpec = p.font;
        currentFont = fontFor(p.font);
      }
      painter.setFont(currentFont);
      painter.setPen(p.color);
      QTextOption option(alignmentOf(p.hAlign) | Qt::AlignVCenter);
      // The layout has already broken the lines; wrapping again here could print them differently
      // from the boxes measured.
      option.setWrapMode(QTextOption::NoWrap);
      option.setTextDirection(p.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
      if (p.lines.isEmpty())
        painter.drawText(QRectF(p.singleLine), p.text, option);
      for (const TextLine &line : p.lines)
        if (!line.text.isEmpty())
          painter.drawText(QRectF(line.rect), line.text, option);
      break;
    }
    }
  }
  painter.restore();
}

void paintPageInto(QPainter &painter, const LaidReport &report, int page, const QRectF &target) {
  if (report.pageSize.isEmpty())
    return;
  const double sx = target.width() / report.pageSize.width();
  const double sy = target.height() / report.pageSize.height();
  // The smaller factor keeps the whole page inside the target, placed at its top-left corner. A
  // page of 21000 x 29700 units in a 420 x 297 target gives 0.02 and 0.01, so it covers 210 x 297.
  const double s = qMin(sx, sy);
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(s, s);
  paintPage(painter, report, page);
  painter.restore();
}

QPageLayout pageLayoutOf(const LaidReport &report) {
  PageSetup page = report.page;
  if (page.roll) {
    // A roll is printed as one sheet of the laid-out length.
    page.height = double(report.pageSize.height()) / kUnitsPerMm;
    // The orientation stays Portrait even for a receipt shorter than it is wide, so width and
    // length are not exchanged.
    const QPageSize size(QSizeF(page.width, page.height), QPageSize::Millimeter, QStringLiteral("Roll"),
                         QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  }
  return pageLayoutOf(page);
}

QPageLayout pageLayoutOf(const PageSetup &page) {
  // QPageSize describes the sheet upright and the orientation turns it: 297 x 210 becomes a 210 x
  // 297 sheet in Landscape.
  const QSizeF portrait(qMin(page.width, page.height), qMax(page.width, page.height));
  const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
  return QPageLayout(size, page.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

bool writePdf(const LaidReport &report, const QString &path, QString *error) {
  PdfWriter writer(path, report.title);
  // Checked before open(), so a report without pages does not touch the file at path.
  if (report.pages.isEmpty()) {
    if (error)
      *error = report.error.isEmpty() ? QStringLiteral("the report has no page") : report.error;
    return false;
  }
  if (!writer.open(error))
    return false;
  for (int i = 0; i < report.pages.size(); ++i)
    writer.addPage(report, i);
  return writer.finish(error);
}

bool writePdf(ReportDocument &document, const QString &path, QString *error,
              const std::function<bool(qint64 done, qint64 total)> &step) {
  const auto stopped = [&] {
    if (error)
      *error = QStringLiteral("به درخواست کاربر متوقف شد");
    return false;
  };
  // Counting goes in slices of about 50 ms so that step can report and cancel in between. Without
  // step, pageCount() below counts to the end in one go.
  if (step)
    while (!document.countPages(50))
      if (!step(document.countedPages(), 0))
        return stopped();
  const int pages = document.pageCount();
  if (pages == 0) {
    if (error)
      *error = document.error().isEmpty() ? QStringLiteral("the report has no page") : document.error();
    return false;
  }
  PdfWriter writer(path, document.title());
  if (!writer.open(error))
    return false;
  for (int i = 0; i < pages; ++i) {
    if (step && !step(i, pages))
      return stopped(); // the unfinished file is never committed
    // pages(i) returns a report holding just page i, hence index 0 within it.
    writer.addPage(document.pages(i), 0); // one page held at a time
  }
  return writer.finish(error);
}

QImage renderPage(const LaidReport &report, int page, double dotsPerInch) {
  if (page < 0 || page >= report.pages.size())
    return QImage();
  // An inch is 2540 units: at 254 dpi the scale is 0.1, and a page 21000 units wide becomes 2100
  // pixels.
  const double scale = dotsPerInch / (25.4 * kUnitsPerMm);
  const QSize size(qRound(report.pageSize.width() * scale), qRound(report.pageSize.height() * scale));
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
  image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
  QPainter painter(&image);
  painter.scale(scale, scale);
  paintPage(painter, report, page);
  painter.end();
  return image;
}

bool installReportFonts(const QString &fontFolder) {
  if (QFontDatabase::families().contains(QStringLiteral("Vazirmatn")))
    return true;
  bool added = false;
  for (const char *file : {"Vazirmatn-Regular.ttf", "Vazirmatn-Bold.ttf"}) {
    const QString path = QDir(fontFolder).filePath(QLatin1String(file));
    if (QFileInfo::exists(path) && QFontDatabase::addApplicationFont(path) >= 0)
      added = true;
  }
  // One loaded face is enough for true; a missing or unreadable file is passed over.
  return added;
}

} // namespace Report
