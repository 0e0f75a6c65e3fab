// bench_invoicelist DB
//
// The invoice list window on a large database (made by bench_generate; 200,000
// invoices): opening the window, switching its tabs and applying each filter,
// each until the window's next frame is painted, next to the statement the
// window ran (captured from its grid) read natively, every value once;
// then what a keystroke in the grid's search costs with footers and tick sums
// kept, ticking every row, the preview of an invoice and the list's peak
// memory. Prints figures and RATIO lines (the memory line against its budget
// of 100 MiB); never fails on a time. The database is only read.
#include "common/appvalues.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/fastquery.h"
#include "common/records.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/shamsidateedit.h"
#include "controls/zvgrid.h"
#include "invoices/core/invoice_list.h"
#include "invoices/core/invoicevalues.h"
#include "invoices/factoroutlistform.h"
#include "invoices/factorpreviewform.h"
#include "windowservices/seams.h"

#include "benchcommon.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdio>
#include <functional>
#include <memory>

using namespace bench;

namespace {

void line(const char *what, const Times &program, const Times &raw, int rows) {
  std::printf("  %-34s program min %9.3f ms cpu   native min %9.3f ms cpu   (%d rows)\n", what, program.cpu, raw.cpu,
              rows);
}

void printPlan(const char *name, const Invoices::ListStatement &s) {
  TLib::FastQuery plan(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params);
  while (plan.next())
    std::printf("PLAN %s %s\n", name, plan.text(3).toUtf8().constData());
}

} // namespace

int main(int argc, char **argv) {
  bench::offscreenByDefault();
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  const QString path = bench::databaseArgument(argc, argv, "bench_invoicelist");
  if (path.isEmpty())
    return 2;
  const int runs = bench::runsFromEnvironment(5);
  Seams::setTestMode(true); // no box may wait for an answer here
  try {
    TConnectionForm::open(path);
    RawDb raw(TConnectionForm::nativeHandle());
    TodayDate = TLib::ZvMiladyToShamsiStr(Clock::now());
    std::printf("bench_invoicelist: %s, %d runs, minimum CPU time of the user-interface thread\n", qPrintable(path),
                runs);
    const long rssStart = rssKiB();

    // 1. Opening the window: its controls and the list of every invoice up to
    // today, until its first frame is painted; beside it the statement the
    // window ran, captured from its grid.
    Captured opening;
    {
      TFactorOutListForm first; // warms the file into the page cache
      opening = captured(first.grid());
    }
    Times open, rawOpen;
    long listPeak = 0;
    int rows = 0;
    for (int i = 0; i < runs; ++i)
      timePair(
          i, open,
          [&] {
            std::unique_ptr<TFactorOutListForm> list(
                openUntilPainted<TFactorOutListForm>([] { return new TFactorOutListForm; }, 1280, 760));
            rows = list->grid()->rowCount();
            listPeak = std::max(listPeak, rssKiB() - rssStart);
          },
          rawOpen, [&] { raw.run(opening); });
    line("window opened and painted (all tab)", open, rawOpen, rows);
    std::printf("  window with every invoice: VmRSS %.1f MiB above the start at most\n", listPeak / 1024.0);
    ratio("invoice_list_window_open", open, rawOpen);
    printPlan("invoice_list_window_open", {opening.sql, opening.params, {}});

    TFactorOutListForm list;
    list.resize(1280, 760);
    list.show();
    QApplication::processEvents();

    // 2. Tabs: the window's tab change against its statement natively.
    struct Tab {
      const char *name;
      int index;
    };
    const Tab tabs[] = {{"invoice_list_tab_sale", 1},
                        {"invoice_list_tab_purchase", 2},
                        {"invoice_list_tab_proforma", 3},
                        {"invoice_list_tab_all", 0}};
    for (const Tab &t : tabs) {
      Times program, native;
      Captured s;
      for (int i = 0; i < runs; ++i) {
        list.tabs()->setCurrentIndex(t.index == 1 ? 2 : 1); // away first, untimed
        QApplication::processEvents();
        if (i == 0) { // the tab's statement as the window runs it
          list.tabs()->setCurrentIndex(t.index);
          s = captured(list.grid());
          list.tabs()->setCurrentIndex(t.index == 1 ? 2 : 1);
          QApplication::processEvents();
        }
        timePair(i, program, [&] { untilRepainted(&list, [&] { list.tabs()->setCurrentIndex(t.index); }); }, native,
                 [&] { raw.run(s); });
      }
      line(t.name, program, native, list.grid()->rowCount());
      ratio(t.name, program, native);
    }

    // 3. Filters on the all tab, each applied through the window.
    auto *year = list.findChild<ZvEdit *>(QStringLiteral("FiscalYearEdit"));
    auto *from = list.findChild<ShamsiDateEdit *>(QStringLiteral("FromDateEdit"));
    auto *to = list.findChild<ShamsiDateEdit *>(QStringLiteral("ToDateEdit"));
    auto *unpaid = list.findChild<QCheckBox *>(QStringLiteral("UnpaidOnlyCheck"));
    auto *official = list.findChild<QRadioButton *>(QStringLiteral("OfficialRadio"));
    auto *all = list.findChild<QRadioButton *>(QStringLiteral("AllRadio"));
    const qint64 busyPerson =
        TLib::ScalarQuery(QStringLiteral("SELECT PersonId FROM Factor WHERE PersonId IS NOT NULL GROUP BY PersonId "
                                         "ORDER BY COUNT(*) DESC LIMIT 1"))
            .toLongLong();
    struct Filter {
      const char *name;
      std::function<void()> set, unset;
    };
    // The last year of the data, whatever today is.
    const QString thisYear =
        TLib::ScalarQuery(QStringLiteral("SELECT MAX(FactorDate) FROM Factor")).toString().left(4);
    const Filter filters[] = {
        {"invoice_list_filter_year", [&] { year->setText(thisYear); }, [&] { year->clear(); }},
        {"invoice_list_filter_month",
         [&] {
           from->setText(thisYear + QStringLiteral("/01/01"));
           to->setText(thisYear + QStringLiteral("/01/31"));
         },
         [&] {
           from->clear();
           to->setText(TodayDate);
         }},
        {"invoice_list_filter_official", [&] { official->setChecked(true); }, [&] { all->setChecked(true); }},
        {"invoice_list_filter_unpaid", [&] { unpaid->setChecked(true); }, [&] { unpaid->setChecked(false); }},
        {"invoice_list_filter_customer", [&] { list.setPersonFilter(busyPerson, QStringLiteral("x")); },
         [&] { list.clearPerson(); }},
    };
    for (const Filter &f : filters) {
      f.set();
      list.filter();
      const Captured s = captured(list.grid());
      Times program, native;
      for (int i = 0; i < runs; ++i)
        timePair(i, program, [&] { untilRepainted(&list, [&] { list.filter(); }); }, native, [&] { raw.run(s); });
      line(f.name, program, native, list.grid()->rowCount());
      ratio(f.name, program, native);
      printPlan(f.name, {s.sql, s.params, {}});
      f.unset();
    }
    list.filter();

    // 4. Typing in the grid's search (footers follow each key), ticks and their sum.
    ZvGrid *grid = list.grid();
    const QString needle = QStringLiteral("محمد");
    Times keys;
    for (int i = 0; i < runs; ++i) {
      grid->setSearchText(QString());
      for (int n = 1; n <= needle.size(); ++n)
        timeOnce(keys, [&] {
          grid->setSearchText(needle.left(n));
          grid->footerText(QStringLiteral("TotalPrice"));
        });
    }
    std::printf("  %-34s slowest key min %9.3f ms cpu (%d rows shown at the end)\n", "search typing with footers",
                keys.cpu, grid->rowCount());
    grid->setSearchText(QString());
    const Times tickAll = timeRuns(runs, [&] {
      grid->untickAll();
      grid->tickAll();
    });
    std::printf("  %-34s min %9.3f ms cpu (%d ticked, sum %lld)\n", "tick all and sum", tickAll.cpu,
                grid->tickedCount(), static_cast<long long>(grid->tickedSum()));

    // 5. The preview of the invoice at the top.
    const qint64 top = grid->value(0, QStringLiteral("FactorId")).toLongLong();
    auto makePreview = [&] {
      PreviewFactorId = top;
      return new TFactorPreviewForm;
    };
    QStringList previewSql; // the reads the preview runs, captured as it runs them
    {
      StatementTrace trace(TConnectionForm::nativeHandle());
      delete openUntilPainted<TFactorPreviewForm>(makePreview, 1000, 700);
      previewSql = trace.reads();
    }
    Times preview, previewReads;
    for (int i = 0; i < runs; ++i)
      timePair(i, preview, [&] { delete openUntilPainted<TFactorPreviewForm>(makePreview, 1000, 700); },
               previewReads, [&] { raw.runAll(previewSql); });
    std::printf("  %-34s min %9.3f ms cpu (%lld reads natively: %.3f ms)\n", "preview of one invoice, painted",
                preview.cpu, qlonglong(previewSql.size()), previewReads.cpu);
    ratio("invoice_preview_open", preview, previewReads);

    const double peakMiB = double(std::max(listPeak, peakRssKiB() - rssStart)) / 1024.0;
    std::printf("  list memory: VmHWM %.1f MiB above the start (budget 100 MiB)\n", peakMiB);
    ratio("invoice_list_memory_MiB", peakMiB, 100.0);
  } catch (const ZvError &e) {
    std::fprintf(stderr, "bench_invoicelist: %s\n", qPrintable(e.message()));
    return 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_invoicelist: %s\n", e.what());
    return 1;
  }
  return 0;
}
