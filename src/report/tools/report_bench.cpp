// Timings of the report engine (figures, never a gate):
//  - a 100-line invoice: layout plus PDF, and the preview's first page on screen;
//  - the customer list over 10,000 customers: first page in the preview, PDF of all pages.
#include "common/connection.h"
#include "invoices/core/invoiceprint_data.h"
#include "invoices/core/invoiceprint_job.h"
#include "invoices/core/invoiceprint_layouts.h"
#include "report/core/reportlayout.h"
#include "report/core/reportpaint.h"
#include "report/reportpreviewform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <time.h>

using namespace Report;

namespace {

// Processor time used so far by the whole process, all its threads together, so a difference can
// exceed the wall time. Seconds and nanoseconds are joined as milliseconds: 2 s and 500,000,000 ns
// give 2500.
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Median wall time of the runs; the processor time is kept too, since on a busy
// machine the wall time says more about the neighbours than about the code.
double g_lastCpu = 0;
// Needs at least one run, since the middle element is read without a check. Index size / 2 is the
// true median for odd counts (7 runs take index 3) and the upper of the two middle values for even
// ones. The processor median goes to g_lastCpu, which the next call overwrites, so a result has to
// be printed before another measurement starts.
double medianMs(int runs, const std::function<void()> &work) {
  QVector<double> times, cpu;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    // The processor clock is read outside the span of the wall timer on both sides, so its own
    // cost is not in the wall time.
    const double c0 = cpuMs();
    t.start();
    work();
    times << t.nsecsElapsed() / 1e6;
    cpu << cpuMs() - c0;
  }
  // The two lists are sorted apart, so both medians may come from different runs.
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  g_lastCpu = cpu.at(cpu.size() / 2);
  return times.at(times.size() / 2);
}

// Values are matched to the field names by position, so a new field needs its value at the same
// place in the row.
ReportDataset invoiceHeader() {
  ReportDataset h(InvoicePrint::kHeaderDataset,
                  {"FactorId", "FactorTypeId", "FactorPrintTypeId", "FactorDate", "PersonFullName", "CityId", "FactorNo",
                   "TotalPrice", "Cmnt", "Address", "Phone"});
  h.appendRow({1, 1, 1, "1403/04/15", QStringLiteral("شركت بازرگاني آرمان تجارت"), QVariant(), 1401, 0,
               QStringLiteral("تحويل در محل"), QStringLiteral("تهران، ميدان ونك"), "021-22334455"});
  return h;
}

// The amounts agree with each other: 2 pieces at 1,250,000 make 2,500,000, and with no discount
// and 250,000 tax the total is 2,750,000. The description carries i * 100, so its text differs
// from line to line.
ReportDataset invoiceLines(int n) {
  ReportDataset l(InvoicePrint::kLinesDataset, {"Row", "KalaOptionCode", "Details", "Number", "VahedName", "Price",
                                                "SumPrice", "Takhfif", "Tax", "TotalPrice"});
  for (int i = 1; i <= n; ++i)
    l.appendRow({i, "P-1001", QStringLiteral("كاغذ A4 80 گرمي، بسته %1 برگي").arg(i * 100), 2, QStringLiteral("عدد"),
                 qint64(1250000), qint64(2500000), qint64(0), qint64(250000), qint64(2750000)});
  return l;
}

// Uses the same dataset name as the invoice lines, with one row of 17 values in field order. The
// number i is worked into several texts so that they vary between rows.
ReportDataset customers(int n) {
  ReportDataset d(InvoicePrint::kLinesDataset,
                  {"PersonId", "PersonFullName", "PersonGroupName", "Mobile", "Phone", "RasmiOrNotStr", "NationalCode",
                   "SabtNo", "CodeEghtesadi", "ActiveStr", "OstanName", "CityName", "CodePosti", "Address", "Email",
                   "SexStr", "Cmnt"});
  for (int i = 1; i <= n; ++i)
    d.appendRow({i, QStringLiteral("مشتري شماره %1").arg(i), QStringLiteral("حقيقي"), "0912000" + QString::number(i),
                 "021-8877" + QString::number(i % 10000), QStringLiteral("رسمي"), "00123" + QString::number(i), "",
                 "", QStringLiteral("فعال"), QStringLiteral("تهران"), QStringLiteral("تهران"), "1415913311",
                 QStringLiteral("خيابان وليعصر، پلاك %1").arg(i), "c" + QString::number(i) + "@example.com",
                 QStringLiteral("مذکر"), ""});
  return d;
}

} // namespace

int main(int argc, char **argv) {
  // Has to come before QApplication, which picks its platform plugin while it is constructed. A
  // platform already set in the environment is kept; otherwise no display is needed.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  QTextStream out(stdout);
  installReportFonts(QStringLiteral(PELARIN_SOURCE_DIR "/resources/fonts"));
  QTemporaryDir dir;
  // QFile::copy does not create folders, so both must exist before the files are copied.
  QDir(dir.path()).mkpath("DB");
  QDir(dir.path()).mkpath("Files/Reports");
  QFile::copy(QStringLiteral(PELARIN_EMPTY_DB_PATH), dir.filePath("DB/Pelarin.db"));
  // A copy takes over the permissions of its source, so a read-only database would stay read-only
  // here without this.
  QFile::setPermissions(dir.filePath("DB/Pelarin.db"), QFile::ReadOwner | QFile::WriteOwner);
  for (const QString &name : InvoicePrint::DefaultTemplateNames())
    QFile::copy(QStringLiteral(PELARIN_SOURCE_DIR "/resources/reports/") + name, dir.filePath("Files/Reports/" + name));
  TConnectionForm::open(dir.filePath("DB/Pelarin.db"));

  // The inputs are built once, outside the timed work.
  const ReportDataset header = invoiceHeader();
  const ReportDataset lines = invoiceLines(100);
  const QString pdf = dir.filePath("bench.pdf");
  int pages = 0;
  // Every run prepares the data again, lays it out and overwrites the same PDF. The page count
  // leaves through the captured variable.
  const double invoicePdf = medianMs(7, [&] {
    const auto p = InvoicePrint::PrepareInvoicePrint(header, lines, dir.path(), "1403/05/20", QImage());
    const LaidReport r = layoutReport(p.tpl, p.data);
    pages = r.pageCount();
    writePdf(r, pdf);
  });
  out << "invoice, 100 lines (" << pages << " pages): layout + PDF " << invoicePdf << " ms (cpu " << g_lastCpu << " ms)\n";
  const double invoicePreview = medianMs(7, [&] {
    const auto p = InvoicePrint::PrepareInvoicePrint(header, lines, dir.path(), "1403/05/20", QImage());
    TReportPreviewForm preview(layoutReport(p.tpl, p.data));
    preview.resize(1200, 860);
    // grab() renders the widget into a pixmap without the window being shown.
    preview.grab(); // the first page painted
  });
  out << "invoice, 100 lines: preview's first page painted " << invoicePreview << " ms (cpu " << g_lastCpu << " ms)\n";

  ReportTemplate people;
  loadTemplateFile(dir.filePath("Files/Reports/PersonOps.fr3"), &people);
  ReportData data;
  data.addDataset(customers(10000));
  LaidReport list;
  // The result is kept, because the page count and the optional picture of page 0 further down are
  // taken from it.
  const double listLayout = medianMs(3, [&] { list = layoutReport(people, data); });
  out << "customer list, 10,000 customers: layout alone " << listLayout << " ms (cpu " << g_lastCpu << " ms)\n";
  const double invoiceLayout = medianMs(7, [&] {
    const auto p = InvoicePrint::PrepareInvoicePrint(header, lines, dir.path(), "1403/05/20", QImage());
    layoutReport(p.tpl, p.data);
  });
  out << "invoice, 100 lines: prepare + layout alone " << invoiceLayout << " ms (cpu " << g_lastCpu << " ms)\n";
  const double listFirst = medianMs(3, [&] {
    // As the customer report prints: laid out page by page.
    TReportPreviewForm preview(ReportDocument(people, data));
    preview.resize(1200, 860);
    preview.grab();
  });
  out << "customer list, 10,000 customers (" << list.pageCount() << " pages): preview's first page " << listFirst
      << " ms (cpu " << g_lastCpu << " ms)\n";
  const QString dump = qEnvironmentVariable("PELARIN_REPORT_DUMP"); // a folder for a look at the list
  if (!dump.isEmpty())
    renderPage(list, 0, 100).save(QDir(dump).filePath("customer-list.png"));
  // Runs once, so the figure is a single timing and no real median. The document is made inside
  // the timed work, so its layout counts too.
  const double listPdf = medianMs(1, [&] {
    ReportDocument document(people, data);
    writePdf(document, pdf);
  });
  out << "customer list, 10,000 customers: PDF of all pages " << listPdf << " ms (cpu " << g_lastCpu << " ms, " << QFileInfo(pdf).size() / 1024 << " KiB)\n";
  // Called while the temporary folder still exists; dir removes it, database included, when main
  // returns.
  TConnectionForm::destroy();
  return 0;
}
