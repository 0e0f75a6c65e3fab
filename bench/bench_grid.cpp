// bench_grid DB
//
// The data grid on the invoice list of a large database (made by bench_generate):
// first load and reload of every invoice, on the list window's own statement,
// next to the same statement read through the native library, the memory the
// rows take next to the bytes of the values, and sorting, searching and footers
// alone and combined (search after a sort, sort during a search, footers of a
// sorted search) next to the same operation on rows in read order without a
// search. Prints figures and RATIO lines; it never fails on a time. The
// database is only read.
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/zverror.h"
#include "controls/zvgrid.h"
#include "invoices/core/invoice_list.h"

#include "benchcommon.h"

#include <QApplication>
#include <QFileInfo>
#include <QTableView>

#include <cstdio>
#include <memory>

using namespace bench;

namespace {

// The field names are the result columns of kColumns, except NaghdPayStr and PayStr, which
// invoiceGrid() registers as calculated fields. One Count and four Sum footers are set here; the
// footer timings in main() print that number as text, so a change here needs a change there.
QVector<ZvGridColumn> invoiceColumns() {
  return {
      ZvGridColumn("FactorNo", QStringLiteral("ش فاکتور"), 80).withFooter(ZvFooterKind::Count),
      ZvGridColumn("FactorDate", QStringLiteral("تاریخ"), 90),
      ZvGridColumn("PersonFullName", QStringLiteral("مشتری"), 180),
      ZvGridColumn("FactorPrintTypeName", QStringLiteral("نوع فاکتور"), 80),
      ZvGridColumn("NaghdPayStr", QStringLiteral("نحوه پرداخت"), 80),
      ZvGridColumn("SumPrice", QStringLiteral("جمع مبلغ"), 110).withFormat("#,##0").withFooter(ZvFooterKind::Sum),
      ZvGridColumn("SumTakhfif", QStringLiteral("جمع تخفیف"), 100).withFormat("#,##0").withFooter(ZvFooterKind::Sum),
      ZvGridColumn("SumTax", QStringLiteral("جمع مالیات"), 100).withFormat("#,##0").withFooter(ZvFooterKind::Sum),
      ZvGridColumn("TotalPrice", QStringLiteral("مبلغ پرداختی"), 110).withFormat("#,##0").withFooter(ZvFooterKind::Sum),
      ZvGridColumn("PayStr", QStringLiteral("وضعیت پرداخت"), 100),
  };
}

std::unique_ptr<ZvGrid> invoiceGrid() {
  auto grid = std::make_unique<ZvGrid>();
  grid->setColumns(invoiceColumns());
  grid->setTickBoxes(true);
  grid->setTickSumField("TotalPrice");
  grid->setSearchPanel(true);
  grid->resize(1200, 700);
  grid->show();
  QApplication::processEvents();
  return grid;
}

// Prints the minimums of CPU and wall time and the median of wall time for one measurement. The
// extra text goes before the line break.
void line(const char *what, const Times &t, const char *extra = "") {
  std::printf("  %-46s min %8.2f ms cpu  %8.2f ms wall  (median wall %8.2f)%s\n", what, t.cpu, t.wall, t.median(),
              extra);
}

} // namespace

int main(int argc, char **argv) {
  bench::offscreenByDefault();
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  const QString path = bench::databaseArgument(argc, argv, "bench_grid");
  if (path.isEmpty())
    return 2;
  const int runs = bench::runsFromEnvironment(7);
  try {
    TConnectionForm::open(path);
    auto rawDb = std::make_unique<RawDb>(TConnectionForm::nativeHandle());
    RawDb &raw = *rawDb;
    // The invoice list's statements as its window builds them: as opened, and the sale tab.
    Invoices::ListFilter filter;
    filter.toDate = TLib::ZvMiladyToShamsiStr(Clock::now());
    const Invoices::ListStatement opened = Invoices::BuildListStatement(filter);
    filter.factorTypeId = 1;
    const Invoices::ListStatement saleTab = Invoices::BuildListStatement(filter);
    std::printf("bench_grid: %s, %d runs, minimum CPU time of the user-interface thread\n", qPrintable(path), runs);

    // Warm the file into the page cache and size the data.
    double dataBytes = 0;
    const long rows = raw.run(opened.sql, opened.params, &dataBytes);
    std::printf("invoice list as opened: %ld rows, %.1f MiB of values (8 bytes a number, UTF-8 texts)\n", rows,
                dataBytes / 1048576.0);

    // 1. First load into a new grid. The first one in the process writes every
    // page of its memory for the first time (the memory is measured there);
    // later grids take the blocks earlier ones gave back.
    Times coldLoad, firstLoad, rawOpened, firstPaint;
    long rssGrowth = 0;
    std::size_t stored = 0;
    for (int i = 0; i <= runs; ++i) {
      auto grid = invoiceGrid();
      const long before = rssKiB();
      timeOnce(i == 0 ? coldLoad : firstLoad, [&] { grid->open(opened.sql, opened.params); });
      timeOnce(firstPaint, [&] { grid->view()->viewport()->repaint(); });
      if (i == 0) {
        rssGrowth = rssKiB() - before;
        stored = grid->model()->store().memoryUse();
      }
      timeOnce(rawOpened, [&] { raw.run(opened.sql, opened.params); });
    }
    line("grid first load in the process", coldLoad);
    line("grid first load, a new grid", firstLoad);
    line("  first paint", firstPaint);
    line("  native SQLite, same statement", rawOpened);
    std::printf("  memory: VmRSS grew %.1f MiB (rows as stored %.1f MiB) for %.1f MiB of values\n",
                rssGrowth / 1024.0, stored / 1048576.0, dataBytes / 1048576.0);

    auto grid = invoiceGrid();
    grid->open(opened.sql, opened.params);
    Times reload, rawReload;
    for (int i = 0; i < runs; ++i)
      timePair(i, reload, [&] { grid->refresh(); }, rawReload, [&] { raw.run(opened.sql, opened.params); });
    line("grid reload (same statement, same rows)", reload);
    line("  native SQLite", rawReload);

    Times sale, rawSale;
    for (int i = 0; i < runs; ++i)
      timePair(i, sale, [&] { grid->open(saleTab.sql, saleTab.params); }, rawSale, [&] { raw.run(saleTab.sql, saleTab.params); });
    line("grid, sale tab", sale);
    line("  native SQLite", rawSale);
    grid->open(opened.sql, opened.params);

    // 2. Sorting, searching and footers, alone and combined.
    const QString needle = QStringLiteral("محمد");
    auto sortTimes = [&](const char *marker, bool searching) {
      grid->setSearchText(searching ? needle : QString());
      Times t;
      for (int i = 0; i < runs; ++i) {
        grid->setSortMarker(QString());
        timeOnce(t, [&] { grid->setSortMarker(QString::fromLatin1(marker)); });
      }
      grid->setSortMarker(QString());
      grid->setSearchText(QString());
      return t;
    };
    auto searchTimes = [&](const QString &text, const char *marker) {
      grid->setSortMarker(QString::fromLatin1(marker));
      Times t;
      for (int i = 0; i < runs; ++i) {
        grid->setSearchText(QString());
        timeOnce(t, [&] { grid->setSearchText(text); });
      }
      grid->setSearchText(QString());
      grid->setSortMarker(QString());
      return t;
    };
    auto footerTimes = [&](const QString &text, const char *marker) {
      grid->setSortMarker(QString::fromLatin1(marker));
      grid->setSearchText(text);
      const Times t = timeRuns(runs * 3, [&] { grid->model()->recalculateFooters(); });
      grid->setSearchText(QString());
      grid->setSortMarker(QString());
      return t;
    };

    struct SortCase {
      const char *name, *marker;
    };
    const SortCase sorts[] = {{"grid_sort_name_while_searching", "PersonFullName:A"},
                              {"grid_sort_amount_while_searching", "TotalPrice:D"},
                              {"grid_sort_date_while_searching", "FactorDate:A"}};
    for (const SortCase &s : sorts) {
      const Times plain = sortTimes(s.marker, false);
      const Times searching = sortTimes(s.marker, true);
      std::printf("sort %s\n", s.marker);
      line("  all rows in read order", plain);
      line("  while the search shows some", searching);
      ratio(s.name, searching, plain);
    }

    struct SearchCase {
      const char *name;
      QString text;
    };
    const SearchCase searches[] = {{"grid_search_name_after_sort", needle},
                                   {"grid_search_digits_after_sort", QStringLiteral("1403")},
                                   {"grid_search_amount_after_sort", QStringLiteral("2,5")}};
    for (const SearchCase &s : searches) {
      const Times plain = searchTimes(s.text, "");
      const Times sorted = searchTimes(s.text, "PersonFullName:A");
      grid->setSearchText(s.text);
      std::printf("search \"%s\" (%d rows shown)\n", qPrintable(s.text), grid->rowCount());
      grid->setSearchText(QString());
      line("  rows in read order", plain);
      line("  after a sort by name", sorted);
      ratio(s.name, sorted, plain);
    }

    const Times footers = footerTimes(QString(), "");
    const Times footersSorted = footerTimes(QString(), "PersonFullName:A");
    const Times footersSearch = footerTimes(needle, "");
    const Times footersBoth = footerTimes(needle, "PersonFullName:A");
    std::printf("footers (a count and four sums)\n");
    line("  all rows in read order", footers);
    line("  after a sort", footersSorted);
    line("  of a search", footersSearch);
    line("  of a search after a sort", footersBoth);

    ratio("grid_first_load_in_process", coldLoad, rawOpened);
    ratio("grid_first_load", firstLoad, rawOpened);
    ratio("grid_reload", reload, rawReload);
    ratio("invoice_list_sale_tab", sale, rawSale);
    ratio("grid_memory_MiB", rssGrowth / 1024.0, dataBytes / 1048576.0);
    ratio("grid_footers_after_sort", footersSorted, footers);
    ratio("grid_footers_search_after_sort", footersBoth, footersSearch);
    grid.reset();
    rawDb.reset(); // its statements go before the connection closes
    TConnectionForm::destroy();
  } catch (const ZvError &e) {
    std::fprintf(stderr, "bench_grid: %s\n", qPrintable(e.message()));
    return 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_grid: %s\n", e.what());
    return 1;
  }
  return 0;
}
