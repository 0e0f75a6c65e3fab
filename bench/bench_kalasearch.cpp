// bench_kalasearch DB
//
// The goods search and the catalogue list on a large database (made by
// bench_generate; 10,000 goods options):
//  1. the search statement of every keystroke through the program's code
//     (Catalogue::SearchStatement read into the grid's rows) next to the same
//     statement stepped through the native SQLite library;
//  2. the search window itself: one typed character, the re-query and a
//     synchronous repaint of the list;
//  3. the catalogue list: opening it, clicking through the groups and through
//     the goods of a group.
// Times are milliseconds (median and minimum of several runs). It prints
// figures only and never fails on a time. The database is only read.
#include "catalogue/core/catalogue_store.h"
#include "catalogue/kalalistform.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/zverror.h"
#include "controls/zvgrid.h"
#include "invoices/kalasearchform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include "benchcommon.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {


// The nanosecond count is turned into a double before dividing, so fractions of a millisecond
// survive: 2,500,000 ns gives 2.5.
double msSince(const QElapsedTimer &clock) {
  return double(clock.nsecsElapsed()) / 1e6;
}

// Wall-clock samples, one for each run, with nothing dropped as a warm-up. bench::timeRuns is a
// different function that returns bench::Times with CPU figures, so the qualification at a call
// decides which measure is taken.
Stats timeRuns(int runs, const std::function<void()> &work) {
  std::vector<double> samples;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    work();
    samples.push_back(msSince(clock));
  }
  return stats(samples);
}

// The key code is 0, so the widget has only the event's text to go by. sendEvent delivers at once,
// and handlers called directly from the key press have finished when this returns; that lets the
// caller time them.
void typeOne(QWidget *target, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(target, &release);
}

// A negative count means "no row count to show"; 0 is a real result and is printed.
void print(const char *what, const Stats &s, int rows = -1) {
  if (rows >= 0)
    std::printf("  %-44s median %8.2f ms   min %8.2f ms   (%d rows)\n", what, s.median, s.min, rows);
  else
    std::printf("  %-44s median %8.2f ms   min %8.2f ms\n", what, s.median, s.min);
}

} // namespace

// Exit codes: 2 without a database path, 1 on a ZvError, 0 otherwise, even when row counts differ.
int main(int argc, char **argv) {
  // Must come before QApplication, which chooses its platform plugin while it is constructed.
  bench::offscreenByDefault();
  QApplication app(argc, argv);
  const QString path = bench::databaseArgument(argc, argv, "bench_kalasearch");
  if (path.isEmpty())
    return 2;
  try {
    TConnectionForm::open(path);
    // Works on the program's own connection handle, so both sides read through one connection.
    // Held by pointer so that it can be destroyed at a chosen point rather than at the end of the
    // block.
    auto rawDb = std::make_unique<bench::RawDb>(TConnectionForm::nativeHandle());
    bench::RawDb &raw = *rawDb;
    const int options = TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM KalaOption")).toInt();
    std::printf("bench_kalasearch: %s\n  %d goods options, %d goods, %d groups\n\n", qPrintable(path),
                options, TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Kala")).toInt(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM KalaGroup")).toInt());

    // What a user types: a goods name taken from the data, one letter more each time.
    const QString name =
        TLib::ScalarQuery(QStringLiteral("SELECT KalaName FROM Kala WHERE KalaId = "
                                         "(SELECT KalaId FROM Kala ORDER BY KalaId LIMIT 1 OFFSET 777)"))
            .toString();
    const QString typed = name.left(std::min<qsizetype>(name.size(), 8));
    std::printf("1. Search statement per keystroke (typing \"%s\"), program vs native SQLite (minimum CPU ms)\n",
                qPrintable(typed));
    ZvGrid grid;
    const int runs = 15;
    // The empty text comes first, then each prefix: "abc" gives "", "a", "ab", "abc". The order
    // matters, because the very first grid read of the process has to be the opening list.
    std::vector<QString> texts{QString()};
    for (int i = 1; i <= typed.size(); ++i)
      texts.push_back(typed.left(i));
    bench::Times firstOpen;
    double programTyping = 0, rawTyping = 0;
    for (const QString &text : texts) {
      const Catalogue::Statement statement =
          text.isEmpty() ? Catalogue::SearchStatement() : Catalogue::SearchStatement(text);
      int rows = 0;
      long rawRows = 0;
      bench::Times program, native;
      for (int i = 0; i < runs; ++i) {
        // Only the first of the 15 runs on the empty text goes to firstOpen; the other 14 go to
        // program, which keeps the cold read out of the goods_list figure. The conditional below
        // yields the chosen object itself, not a copy, so the samples are kept.
        const bool first = text.isEmpty() && i == 0 && firstOpen.wallSamples.empty();
        bench::timePair(
            i, first ? firstOpen : program,
            [&] {
              grid.open(statement.sql, statement.params);
              rows = grid.recordCount();
            },
            native, [&] { rawRows = raw.run(statement.sql, statement.params); });
      }
      // The two times compare like with like only if both sides read the same rows; a difference
      // is reported and the run goes on.
      if (rawRows != rows)
        std::printf("  !! row counts differ: program %d, native %ld\n", rows, rawRows);
      const QByteArray label =
          text.isEmpty() ? QByteArray("(opening list, all options)") : ("\"" + text.toUtf8() + "\"");
      std::printf("  %-30s program %7.2f ms   native %7.2f ms   %5d rows\n", label.constData(), program.cpu,
                  native.cpu, rows);
      if (text.isEmpty()) {
        std::printf("  %-30s program %7.2f ms (the first list read in the process)\n", "", firstOpen.cpu);
        bench::ratio("goods_list_first_in_process", firstOpen, native);
        bench::ratio("goods_list", program, native);
      } else {
        // Adds up the minimum of each prefix, so the ratio is for typing the whole word: minima of
        // 2 and 1 ms against 1 and 1 ms are passed on as 3 and 2. The opening list is left out.
        programTyping += program.cpu;
        rawTyping += native.cpu;
      }
    }
    bench::ratio("goods_search_typing", programTyping, rawTyping);

    // For comparison: the list reading every option column instead of the six it uses.
    {
      Catalogue::Statement wide = Catalogue::SearchStatement(typed.left(1));
      // Swaps only the column list, up to the first " FROM"; the conditions and their parameters
      // stay as they were. The dot does not match a line break, so a column list spread over lines
      // would leave the statement unchanged without any error. The new columns need KalaOption,
      // KalaGroup and Kala under those names in the FROM part.
      wide.sql.replace(QRegularExpression(QStringLiteral("^SELECT .*? FROM")),
                       QStringLiteral("SELECT KalaOption.*, KalaGroup.KalaGroupName, Kala.KalaName FROM"));
      int rows = 0;
      const bench::Times program = bench::timeRuns(runs, [&] {
        grid.open(wide.sql, wide.params);
        rows = grid.recordCount();
      });
      const bench::Times native = bench::timeRuns(runs, [&] { raw.run(wide.sql, wide.params); });
      std::printf("  %-30s program %7.2f ms   native %7.2f ms   %5d rows\n",
                  ("\"" + typed.left(1).toUtf8() + "\", every option column").constData(), program.cpu, native.cpu,
                  rows);
    }

    std::printf("\n2. Search window: one typed character -> re-query -> repaint\n");
    {
      auto *form = new TKalaSearchForm;
      form->resize(1000, 700);
      form->show();
      QApplication::processEvents();
      QLineEdit *box = form->searchEdit();
      QWidget *viewport = form->grid()->view()->viewport();
      // For eight letters, seven rounds give 7 samples in firstKey and 49 in perKey, but 56 in
      // each of searchPart and paintPart. The parts include first letters, so their medians need
      // not add up to the median of the further letters.
      std::vector<double> perKey, searchPart, paintPart, firstKey;
      for (int round = 0; round < 7; ++round) {
        // Emptying the box and handling the pending events stay outside the clock, so each round
        // starts from the full list.
        box->clear();
        QApplication::processEvents();
        for (QChar c : typed) {
          QElapsedTimer clock;
          clock.start();
          typeOne(box, c);
          const double searched = msSince(clock);
          // repaint() paints before it returns; update() would only queue the work and the clock
          // would miss it.
          viewport->repaint();
          const double total = msSince(clock);
          (box->text().size() == 1 ? firstKey : perKey).push_back(total);
          searchPart.push_back(searched);
          // Both readings come from one clock: 12 ms in total with 9 ms searched leaves 3 ms of
          // painting.
          paintPart.push_back(total - searched);
        }
      }
      print("first letter (most options match)", stats(firstKey));
      print("each further letter", stats(perKey));
      print("  of which the search (query + rows)", stats(searchPart));
      print("  of which the repaint", stats(paintPart));
      QElapsedTimer clock;
      clock.start();
      box->clear(); // back to every option with goods
      viewport->repaint();
      // A single sample, so median and minimum are the same figure.
      print("emptying the box (every option)", stats({msSince(clock)}), form->grid()->rowCount());
      delete form;
    }

    std::printf("\n3. Catalogue list\n");
    {
      TKalaListForm *form = nullptr;
      // Deleting the null pointer in the first run does nothing; later runs also time the removal
      // of the previous window. The last window stays open for the clicks below.
      const Stats opening = timeRuns(5, [&] {
        delete form;
        form = new TKalaListForm;
        form->resize(1400, 700);
        form->show();
        form->repaint();
      });
      print("opening (three grids read and painted)", opening);
      ZvGrid *groups = form->groupGrid();
      std::vector<double> groupClicks;
      // One sample for each group, so the median is across groups of different sizes, not across
      // repeats. Selecting the row is not timed.
      for (int row = 0; row < groups->rowCount(); ++row) {
        groups->setCurrentRow(row);
        QElapsedTimer clock;
        clock.start();
        form->groupClick();
        form->repaint();
        groupClicks.push_back(msSince(clock));
      }
      print("group click (its goods and their options)", stats(groupClicks), groups->rowCount());
      // The loop above ended on the last group, so these are the goods that its click left in the
      // grid.
      ZvGrid *kalas = form->kalaGrid();
      std::vector<double> kalaClicks;
      for (int row = 0; row < kalas->rowCount(); ++row) {
        kalas->setCurrentRow(row);
        QElapsedTimer clock;
        clock.start();
        form->kalaClick();
        form->repaint();
        kalaClicks.push_back(msSince(clock));
      }
      print("goods click (its options)", stats(kalaClicks), kalas->rowCount());
      delete form;
    }
    rawDb.reset(); // its statements go before the connection closes
    TConnectionForm::destroy();
  } catch (const ZvError &error) {
    std::fprintf(stderr, "bench_kalasearch: %s\n", qPrintable(error.message()));
    return 1;
  }
  return 0;
}
