// bench_invoiceprint DB
//
// Printing an invoice of the large database (made by bench_generate): the
// busiest official sale and a usual one of five lines, each
//  - shown in the print preview (read, template, layout, first page painted);
//  - written as a PDF (what "ذخیره PDF" does);
// next to the least the libraries need for the same page: the header and lines
// read natively and every value drawn as one right-to-left text at its place
// with QPainter, into a picture of the page or a QPdfWriter page. The ratio is
// therefore the cost of the template (loading, expressions, bands, fitting
// texts), not of a second read. Minimum CPU times; figures only.
#include "common/connection.h"
#include "common/programfolder.h"
#include "common/records.h"
#include "common/zverror.h"
#include "invoices/core/invoiceprint_data.h"
#include "invoices/core/invoiceprint_job.h"
#include "invoices/core/invoiceprint_layouts.h"
#include "report/core/reportlayout.h"
#include "report/core/reportpaint.h"
#include "report/core/reportxml.h"
#include "report/reportpreviewform.h"

#include "benchcommon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextOption>

#include <cstdio>

using namespace bench;

namespace {

const QString kHeaderSql = QStringLiteral(
    "SELECT FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, PersonFullName, SabtNo, "
    "CodeEghtesadi, "
    "Address, CityId, CodePosty, NationalCode, Mobile, Phone, NaghdPay, SumPrice, Cmnt, SumTakhfif, SumTax, "
    "RowNumber, TotalPrice, PayDate, RelationNo, FactorNo, Pay FROM Factor WHERE FactorId = ?");
const QString kLinesSql = QStringLiteral(
    "SELECT FactorDetails.Row, FactorDetails.KalaOptionCode, FactorDetails.KalaOptionName, "
    "FactorDetails.Number, "
    "Vahed.VahedName, FactorDetails.Price, FactorDetails.Takhfif, FactorDetails.Tax, FactorDetails.SumPrice, "
    "FactorDetails.TotalPrice FROM FactorDetails LEFT OUTER JOIN Vahed ON Vahed.VahedId = "
    "FactorDetails.VahedId "
    "WHERE FactorDetails.FactorId = ? ORDER BY FactorDetails.Row, FactorDetails.FactorDetailsId");

void line(const char *what, const Times &t) {
  std::printf("  %-48s cpu %8.2f ms   wall %8.2f ms (median %8.2f)\n", what, t.cpu, t.wall, t.median());
  std::fflush(stdout);
}

// The reference page: every value of the header and of each line drawn as a
// right-to-left text in a row of cells, 40 lines a page, on an A4 page of the
// device's resolution.
void drawPlainPages(QPaintDevice &device, QPdfWriter *pdf, qint64 factorId, RawDb &raw) {
  QPainter painter(&device);
  const double mm = device.logicalDpiX() / 25.4;
  QFont font(QStringLiteral("Vazirmatn"));
  font.setPixelSize(int(3.5 * mm));
  painter.setFont(font);
  QTextOption option(Qt::AlignRight | Qt::AlignVCenter);
  option.setTextDirection(Qt::RightToLeft);
  option.setWrapMode(QTextOption::NoWrap);
  double y = 10 * mm;
  int onPage = 0;
  auto drawRow = [&](const QStringList &cells) {
    if (onPage == 40 && pdf) {
      pdf->newPage();
      y = 10 * mm;
      onPage = 0;
    }
    double x = 200 * mm;
    const double width = 190.0 * mm / std::max<qsizetype>(1, cells.size());
    for (const QString &cell : cells) {
      x -= width;
      painter.drawRect(QRectF(x, y, width, 6 * mm));
      painter.drawText(QRectF(x, y, width, 6 * mm), cell, option);
    }
    y += 6 * mm;
    ++onPage;
  };
  sqlite3 *db = raw.handle();
  for (const QString &sql : {kHeaderSql, kLinesSql}) {
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, factorId);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      QStringList cells;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                   sqlite3_column_bytes(stmt, c));
      // The header's 25 values go on three rows, as a header band would show them.
      for (qsizetype from = 0; from < cells.size(); from += 10)
        drawRow(cells.mid(from, 10));
    }
    sqlite3_finalize(stmt);
  }
}

} // namespace

int main(int argc, char **argv) {
  bench::offscreenByDefault();
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  const QString path = bench::databaseArgument(argc, argv, "bench_invoiceprint");
  if (path.isEmpty())
    return 2;
  const int runs = bench::runsFromEnvironment(7);
  Report::installReportFonts(QStringLiteral(PELARIN_SOURCE_DIR "/resources/fonts"));
  QTemporaryDir work;
  QDir(work.path()).mkpath(QStringLiteral("Files/Reports"));
  for (const QString &name : InvoicePrint::DefaultTemplateNames()) {
    QString error;
    Report::saveTemplateFile(InvoicePrint::TemplatePath(work.path(), name), InvoicePrint::DefaultLayout(name),
                             &error);
  }
  ProgramFolder::setPath(work.path());
  const QString pdfPath = QDir(work.path()).filePath(QStringLiteral("invoice.pdf"));
  const QString rawPdfPath = QDir(work.path()).filePath(QStringLiteral("plain.pdf"));
  try {
    TConnectionForm::open(path);
    RawDb raw(TConnectionForm::nativeHandle());
    std::printf("bench_invoiceprint: %s, %d runs\n", qPrintable(path), runs);
    // The official sale with the most lines, and one of five lines.
    const qint64 busiest =
        TLib::ScalarQuery(
            QStringLiteral("SELECT FactorId FROM Factor WHERE FactorTypeId = 1 AND FactorPrintTypeId = 1 "
                           "ORDER BY RowNumber DESC, FactorId LIMIT 1"))
            .toLongLong();
    const qint64 usual =
        TLib::ScalarQuery(
            QStringLiteral("SELECT FactorId FROM Factor WHERE FactorTypeId = 1 AND FactorPrintTypeId = 1 "
                           "AND RowNumber = 5 ORDER BY FactorId LIMIT 1"))
            .toLongLong();
    struct Case {
      const char *suffix;
      qint64 id;
    };
    for (const Case &c : {Case{"5_lines", usual}, Case{"busiest", busiest}}) {
      const int lines =
          TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM FactorDetails WHERE FactorId = ?"), {c.id})
              .toInt();
      std::printf("invoice %lld, %d lines\n", qlonglong(c.id), lines);

      Times preview, plainPage;
      int pages = 0;
      for (int i = 0; i < runs; ++i)
        timePair(
            i, preview,
            [&] {
              const InvoicePrint::PreparedInvoice p =
                  InvoicePrint::PrepareInvoicePrintById(c.id, work.path(), QStringLiteral("1404/01/01"));
              TReportPreviewForm form(Report::layoutReport(p.tpl, p.data));
              form.resize(1200, 860);
              form.grab();
              pages = form.pageCount();
            },
            plainPage,
            [&] {
              QImage page(794, 1123, QImage::Format_ARGB32_Premultiplied); // A4 at 96 dpi
              page.fill(Qt::white);
              drawPlainPages(page, nullptr, c.id, raw);
            });
      std::printf("  %d pages\n", pages);
      {
        Times prep, lay, paint;
        InvoicePrint::PreparedInvoice p;
        Report::LaidReport laid;
        for (int i = 0; i < runs; ++i) {
          timeOnce(prep, [&] { p = InvoicePrint::PrepareInvoicePrintById(c.id, work.path(), QStringLiteral("1404/01/01")); });
          timeOnce(lay, [&] { laid = Report::layoutReport(p.tpl, p.data); });
          timeOnce(paint, [&] { Report::renderPage(laid, 0, 96); });
        }
        line("  of which: read and template", prep);
        line("  of which: layout", lay);
        line("  of which: first page painted at 96 dpi", paint);
      }
      line("program: preview, first page painted", preview);
      line("plain: read natively, texts drawn on a page", plainPage);
      ratio(qPrintable(QStringLiteral("invoice_print_preview_%1").arg(QLatin1String(c.suffix))), preview,
            plainPage);

      Times pdf, plainPdf;
      for (int i = 0; i < runs; ++i)
        timePair(
            i, pdf,
            [&] {
              QString message;
              if (!InvoicePrint::WriteInvoicePdf(c.id, work.path(), QStringLiteral("1404/01/01"), pdfPath,
                                                 &message))
                throw std::runtime_error(message.toStdString());
            },
            plainPdf,
            [&] {
              QSaveFile file(rawPdfPath);
              file.open(QIODevice::WriteOnly);
              {
                QPdfWriter writer(&file);
                writer.setResolution(1200);
                writer.setPageSize(QPageSize(QPageSize::A4));
                drawPlainPages(writer, &writer, c.id, raw);
              }
              file.commit();
            });
      line("program: PDF written", pdf);
      line("plain: read natively, texts drawn into a PDF", plainPdf);
      ratio(qPrintable(QStringLiteral("invoice_pdf_%1").arg(QLatin1String(c.suffix))), pdf, plainPdf);
    }
  } catch (const ZvError &e) {
    std::fprintf(stderr, "bench_invoiceprint: %s\n", qPrintable(e.message()));
    return 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_invoiceprint: %s\n", e.what());
    return 1;
  }
  TConnectionForm::destroy();
  ProgramFolder::setPath(QString());
  return 0;
}
