// bench_customerreport DB
//
// The customer report and the customer file on the large database (made by
// bench_generate):
//  1. every report filter read into the report's grid, next to the same
//     statement stepped natively (RATIO report_*), and the goods-group filter
//     written as a correlated EXISTS per customer, natively, for comparison
//     (statements under a millisecond run at least 100 times);
//  2. moving from customer to customer in the file (particulars page) until
//     painted, next to the reads the move ran (traced) natively;
//  3. switching every customer ticked (on a copy of the file), next to one
//     native UPDATE of the same rows;
//  4. exporting every customer ticked to a workbook, next to reading them natively;
//  5. printing 10,000 customers and 6. every customer: data, layout and the
//     preview's first page, next to reading them natively;
//  0. before all, opening the report window until it is painted, next to the
//     statement it ran (captured from its grid).
// Minimum CPU times of the user-interface thread; figures only, never a failure
// on a time. The database itself is only read.
#include "common/connection.h"
#include "common/programfolder.h"
#include "common/records.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "customers/core/customer_report.h"
#include "customers/core/customervalues.h"
#include "customers/persondocform.h"
#include "customers/personoprationform.h"
#include "invoices/core/invoiceprint_layouts.h"
#include "report/core/reportlayout.h"
#include "report/core/reportxml.h"
#include "report/reportpreviewform.h"

#include "benchcommon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace bench;
using Customers::ReportFilter;

namespace {

void line(const char *what, const Times &t) {
  std::printf("  %-52s cpu %9.2f ms   wall %9.2f ms (median %9.2f)\n", what, t.cpu, t.wall, t.median());
  std::fflush(stdout);
}

// The plan of a statement, as run_all.sh prints it.
void plan(RawDb &raw, const char *name, const Customers::Statement &s) {
  sqlite3_stmt *stmt = nullptr;
  const QByteArray sql = (QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql).toUtf8();
  if (sqlite3_prepare_v2(raw.handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
    return;
  for (int i = 0; i < s.params.size(); ++i)
    sqlite3_bind_null(stmt, i + 1);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    std::printf("PLAN %s %s\n", name, reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
  sqlite3_finalize(stmt);
}

} // namespace

int main(int argc, char **argv) {
  bench::offscreenByDefault();
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  const QString path = bench::databaseArgument(argc, argv, "bench_customerreport");
  if (path.isEmpty())
    return 2;
  const int runs = bench::runsFromEnvironment(5);
  try {
    TConnectionForm::open(path);
    auto rawDb = std::make_unique<RawDb>(TConnectionForm::nativeHandle());
    RawDb &raw = *rawDb;
    std::printf("bench_customerreport: %s, %d runs\n", qPrintable(path), runs);

    // ---- 0. Opening the report window until painted, next to the statement it ran.
    {
      auto make = [] { return new TPersonOprationForm; };
      const Captured opening = captured(std::unique_ptr<TPersonOprationForm>(make())->grid());
      Times mine, native;
      for (int i = 0; i < runs; ++i)
        timePair(i, mine, [&] { delete openUntilPainted<TPersonOprationForm>(make, 1300, 760); }, native,
                 [&] { raw.run(opening); });
      std::printf("0. opening the report window (every customer, until painted)\n");
      line("program (window)", mine);
      line("native, the statement it ran", native);
      ratio("report_window_open", mine, native);
    }

    // ---- 1. The filters, through the report window's own grid.
    auto form = std::make_unique<TPersonOprationForm>();
    form->resize(1300, 760);
    form->show();
    QApplication::processEvents();
    ZvGrid *grid = form->grid();
    const qint64 someGroup = TLib::ScalarQuery(QStringLiteral("SELECT MIN(KalaGroupId) FROM KalaGroup")).toLongLong();
    const qint64 someKala = TLib::ScalarQuery(QStringLiteral("SELECT MIN(KalaId) FROM Kala")).toLongLong();
    const qint64 someOption = TLib::ScalarQuery(QStringLiteral("SELECT MIN(KalaOptionId) FROM KalaOption")).toLongLong();
    const qint64 someCity = TLib::ScalarQuery(QStringLiteral("SELECT CityId FROM Person WHERE CityId IS NOT NULL "
                                                             "GROUP BY CityId ORDER BY COUNT(*) DESC LIMIT 1")).toLongLong();
    const qint64 someOstan = TLib::ScalarQuery(QStringLiteral("SELECT OstanId FROM City WHERE CityId = ?"), {someCity}).toLongLong();
    const QString someName = TLib::ScalarQuery(QStringLiteral("SELECT PersonFullName FROM Person WHERE PersonId = 4321")).toString();
    struct Case {
      const char *name;
      std::function<void(ReportFilter &)> set;
    };
    const std::vector<Case> cases{
        {"report_all", [](ReportFilter &) {}},
        {"report_name_2letters", [&](ReportFilter &f) { f.name = someName.left(2); }},
        {"report_name_word", [&](ReportFilter &f) { f.name = someName.section(QLatin1Char(' '), 0, 0); }},
        {"report_nationalcode", [](ReportFilter &f) { f.nationalCode = QStringLiteral("0012"); }},
        {"report_mobile", [](ReportFilter &f) { f.mobile = QStringLiteral("0912"); }},
        {"report_address_scan", [](ReportFilter &f) { f.address = QStringLiteral("خيابان"); }},
        {"report_email_scan", [](ReportFilter &f) { f.email = QStringLiteral("mail"); }},
        {"report_legal_unofficial", [](ReportFilter &f) { f.kind = Customers::LegalEntity; f.official = false; }},
        {"report_province", [&](ReportFilter &f) { f.ostanId = someOstan; }},
        {"report_city", [&](ReportFilter &f) { f.cityId = someCity; }},
        {"report_goods_group", [&](ReportFilter &f) { f.kalaGroupId = someGroup; }},
        {"report_goods", [&](ReportFilter &f) { f.kalaId = someKala; }},
        {"report_option", [&](ReportFilter &f) { f.kalaOptionId = someOption; }},
        {"report_group_province", [&](ReportFilter &f) { f.kalaGroupId = someGroup; f.ostanId = someOstan; }},
        {"report_invoice_dates", [](ReportFilter &f) {
           f.dateFrom = QStringLiteral("1403/01/01");
           f.dateTo = QStringLiteral("1403/01/31");
         }},
    };
    std::printf("1. filters (grid of the report window vs the same statement natively)\n");
    for (const Case &c : cases) {
      ReportFilter f;
      c.set(f);
      const Customers::Statement s = Customers::ReportStatement(f);
      const double warmStart = cpuMs();
      raw.run(s.sql, s.params); // warm
      // A statement under a millisecond runs more often (as many times on both
      // sides): its minimum over a handful of runs on the shared cores is noise.
      const int pairs = cpuMs() - warmStart < 1.0 ? std::max(runs, 100) : runs;
      Times mine, native;
      long rows = 0;
      for (int i = 0; i < pairs; ++i)
        timePair(i, mine, [&] { grid->open(s.sql, s.params); }, native, [&] { rows = raw.run(s.sql, s.params); });
      std::printf(" %s: %ld rows\n", c.name, rows);
      line("program", mine);
      line("native", native);
      ratio(c.name, mine, native);
      if (std::string(c.name) == "report_goods_group" || std::string(c.name) == "report_option")
        plan(raw, c.name, s);
    }
    {
      // The same goods-group filter as a test per customer.
      const QString exists = QStringLiteral(
          "SELECT Person.PersonId FROM Person WHERE EXISTS (SELECT 1 FROM Factor JOIN FactorDetails ON "
          "FactorDetails.FactorId = Factor.FactorId JOIN KalaOption ON KalaOption.KalaOptionId = "
          "FactorDetails.KalaOptionId JOIN Kala ON Kala.KalaId = KalaOption.KalaId WHERE Factor.PersonId = "
          "Person.PersonId AND Kala.KalaGroupId = ?)");
      ReportFilter f;
      f.kalaGroupId = someGroup;
      const Customers::Statement in = Customers::ReportStatement(f);
      Times existsTimes, inTimes;
      for (int i = 0; i < 3; ++i)
        timePair(i, existsTimes, [&] { raw.run(exists, {someGroup}); }, inTimes, [&] { raw.run(in.sql, in.params); });
      std::printf(" goods group, native: correlated EXISTS per customer vs IN (SELECT ...)\n");
      line("EXISTS per customer", existsTimes);
      line("IN (SELECT ... FROM FactorDetails JOIN Factor)", inTimes);
    }
    form.reset();

    // ---- 2. Moving through the customer file.
    {
      const int steps = 40;
      auto openFile = [] {
        DocPersonId = 50000;
        auto file = std::make_unique<TPersonDocForm>();
        file->resize(1100, 640);
        file->show();
        QApplication::processEvents();
        return file;
      };
      // The reads of each move, captured in a first pass as the window runs them.
      std::vector<QStringList> moveReads;
      {
        auto file = openFile();
        for (int i = 0; i < steps; ++i) {
          StatementTrace trace(TConnectionForm::nativeHandle());
          untilRepainted(file.get(), [&] { file->step(1); });
          moveReads.push_back(trace.reads());
        }
      }
      auto file = openFile();
      Times moves, reads;
      for (int i = 0; i < steps; ++i)
        timePair(i, moves, [&] { untilRepainted(file.get(), [&] { file->step(1); }); }, reads,
                 [&] { raw.runAll(moveReads[std::size_t(i)]); });
      std::printf("2. customer file, one move to the next customer (particulars page)\n");
      line("program (window)", moves);
      line("native, the reads the move ran", reads);
      ratio("file_move", moves, reads);
      // The invoices page reads the customer's invoices as well.
      file->pages()->setCurrentIndex(1);
      Times movesInvoices;
      for (int i = 0; i < steps; ++i)
        timeOnce(movesInvoices, [&] { untilRepainted(file.get(), [&] { file->step(1); }); });
      line("program, invoices page showing", movesInvoices);
    }

    // ---- 3. to 5. on a copy: the state switch writes.
    QTemporaryDir work;
    const QString copy = QDir(work.path()).filePath(QStringLiteral("copy.db"));
    rawDb.reset();
    TConnectionForm::destroy();
    if (!QFile::copy(path, copy))
      throw std::runtime_error("cannot copy the database");
    TConnectionForm::open(copy);
    rawDb = std::make_unique<RawDb>(TConnectionForm::nativeHandle());
    RawDb &rawCopy = *rawDb;
    // The template where the program looks for it.
    ProgramFolder::setPath(work.path());
    QDir(work.path()).mkpath(QStringLiteral("Files/Reports"));
    QString error;
    Report::saveTemplateFile(Customers::CustomerListTemplatePath(work.path()),
                             InvoicePrint::DefaultLayout(Customers::kCustomerListTemplate), &error);

    auto report = std::make_unique<TPersonOprationForm>();
    report->resize(1300, 760);
    report->show();
    QApplication::processEvents();
    ZvGrid *all = report->grid();
    const Captured every = captured(all); // every customer, as the window read them
    all->tickAll();
    const QVariantList ids = all->tickedValues(QStringLiteral("PersonId"));
    std::printf("3. state switch of %lld ticked customers (one transaction)\n", qlonglong(ids.size()));
    Times switchTimes, rawSwitch;
    for (int i = 0; i < 3; ++i)
      timePair(i, switchTimes, [&] { Customers::SwitchActive(ids); }, rawSwitch, [&] {
        sqlite3_exec(rawCopy.handle(),
                     "BEGIN IMMEDIATE; UPDATE Person SET Active = CASE WHEN Active = 1 THEN 0 ELSE 1 END; COMMIT;",
                     nullptr, nullptr, nullptr);
      });
    line("program (ids through the temporary table)", switchTimes);
    line("native, one UPDATE of every row", rawSwitch);
    ratio("switch_all_customers", switchTimes, rawSwitch);

    std::printf("4. export of %lld ticked rows to a workbook\n", qlonglong(ids.size()));
    Times exportTimes, rawRead;
    const QString book = QDir(work.path()).filePath(QStringLiteral("list.xlsx"));
    for (int i = 0; i < 3; ++i)
      timePair(i, exportTimes, [&] { all->exportTickedToXlsx(book); }, rawRead, [&] { rawCopy.run(every); });
    line("program (workbook written)", exportTimes);
    line("native read of the rows", rawRead);
    std::printf("  workbook: %.1f MiB\n", QFileInfo(book).size() / 1048576.0);
    ratio("export_all_customers", exportTimes, rawRead);

    // Printing: the data, the layout and the preview's first page painted, next
    // to the rows read natively.
    auto printing = [&](const QVariantList &which, const QString &rowsSql, const char *name, int pairs) {
      Times printTimes, rawRows;
      int pages = 0;
      for (int i = 0; i < pairs; ++i)
        timePair(i, printTimes, [&] {
          Customers::CustomerListPrint list =
              Customers::PrepareCustomerList(which, work.path(), QStringLiteral("1404/01/01"), QStringLiteral("x"));
          list.setTitle(QStringLiteral("لیست مشتریان"), QString());
          // As the report window does: the preview lays out page by page.
          TReportPreviewForm preview(Report::ReportDocument(std::move(list.tpl), std::move(list.data)));
          preview.resize(1200, 860);
          preview.grab();
          pages = preview.pageCount(); // the pages laid out so far
        }, rawRows, [&] { rawCopy.run(rowsSql, every.params); });
      std::printf("  %d pages\n", pages);
      line("program (data, first page laid out and painted)", printTimes);
      line("native read of the rows", rawRows);
      ratio(name, printTimes, rawRows);
    };
    std::printf("5. printing 10,000 ticked customers: preview's first page\n");
    printing(ids.mid(0, 10000), every.sql + QStringLiteral(" LIMIT 10000"), "print_10k_first_page", 3);
    std::printf("6. printing every ticked customer (%lld): preview's first page\n", qlonglong(ids.size()));
    printing(ids, every.sql, "print_all_customers_first_page", 2);

    report.reset();
    rawDb.reset();
    TConnectionForm::destroy();
    ProgramFolder::setPath(QString());
  } catch (const ZvError &e) {
    std::fprintf(stderr, "bench_customerreport: %s\n", qPrintable(e.message()));
    return 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_customerreport: %s\n", e.what());
    return 1;
  }
  return 0;
}
