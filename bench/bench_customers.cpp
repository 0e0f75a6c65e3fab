// bench_customers DB
//
// The customer list and the customer search on a large database (made by
// bench_generate; 100,000 customers):
//  1. opening the list: every customer read into the grid's rows by the
//     program, next to the same statement stepped through the native SQLite
//     library (every column of every row read);
//  2. the statements of search-as-you-type, needle by needle as a user types
//     a name, a national code and a mobile number: the program's statement
//     (trigram index from three letters on, scan below) read into the grid,
//     the same statement natively, and a plain LIKE scan of the same needle
//     natively for comparison;
//  3. the search window's opening list (every customer by name);
//  4. the windows: opening the list window, and typing into the list's name
//     filter and into the search window: what a keystroke costs (the query
//     waits for a pause) and how long the query run after the pause takes.
// Times are milliseconds (median and minimum of several runs). RATIO lines
// (minimum CPU times of the thread) set the program against the statement it
// ran, captured from its grid and read natively on its own connection: the
// list's rows, the list window's and the picker's opening until painted, and
// each of the first keys typed into the picker until its result is painted.
// It prints figures only and never fails on a time. The database is only read.
#include "common/connection.h"
#include "common/persianorder.h"
#include "common/records.h"
#include "common/zverror.h"
#include "controls/checkedcontrols.h"
#include "controls/zvgrid.h"
#include "customers/core/customer_store.h"
#include "customers/personlistform.h"
#include "customers/personsearchform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTableView>

#include <sqlite3.h>

#include "benchcommon.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

double msSince(const QElapsedTimer &clock) {
  return double(clock.nsecsElapsed()) / 1e6;
}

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

// The same statement through the native library: prepare, bind, step every
// row and read every value once.
class NativeReader {
public:
  explicit NativeReader(const QString &path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      throw ZvError(ZvErrorClass::Database, QString::fromUtf8(sqlite3_errmsg(m_db)));
    PersianOrder::registerCollation(m_db); // the program's statements sort Persian text with it
  }
  ~NativeReader() { sqlite3_close(m_db); }

  // decode: every text is also turned into UTF-16, the least any Qt list
  // must do with it.
  int run(const Customers::Statement &statement, bool decode = false) {
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = statement.sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
      throw ZvError(ZvErrorClass::Database, QString::fromUtf8(sqlite3_errmsg(m_db)));
    std::vector<QByteArray> texts;
    texts.reserve(std::size_t(statement.params.size()));
    for (int i = 0; i < statement.params.size(); ++i) {
      const QVariant &v = statement.params[i];
      if (v.typeId() == QMetaType::QString) {
        texts.push_back(v.toString().toUtf8());
        sqlite3_bind_text(stmt, i + 1, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
      }
    }
    int rows = 0;
    const int columns = sqlite3_column_count(stmt);
    volatile std::size_t sink = 0;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString buffer;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < columns; ++c) {
        sqlite3_value *value = sqlite3_column_value(stmt, c); // each value read once
        if (sqlite3_value_type(value) == SQLITE_TEXT) {
          const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
          const int bytes = sqlite3_value_bytes(value);
          sink = sink + std::size_t(bytes) + std::size_t(*text);
          if (decode) {
            if (buffer.size() < bytes)
              buffer.resize(bytes);
            sink = sink + std::size_t(decoder.appendToBuffer(buffer.data(), QByteArrayView(text, bytes)) -
                                      buffer.constData());
          }
        } else
          sink = sink + std::size_t(sqlite3_value_int64(value));
      }
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  QString plan(const Customers::Statement &statement) {
    Customers::Statement explain = statement;
    explain.sql.prepend(QStringLiteral("EXPLAIN QUERY PLAN "));
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = explain.sql.toUtf8();
    sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
    QStringList lines;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
      lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    return lines.join(QLatin1String(" / "));
  }

private:
  sqlite3 *m_db = nullptr;
};

// A plain scan of the same needle, as the statement would be without the index.
Customers::Statement likeScan(const QString &columns, const QString &needle) {
  QString escaped = needle;
  escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
      .replace(QLatin1String("%"), QLatin1String("\\%"))
      .replace(QLatin1String("_"), QLatin1String("\\_"));
  Customers::Statement s = Customers::ListStatement();
  QStringList tests;
  for (const QString &column : columns.split(QLatin1Char(','))) {
    tests << QStringLiteral("Person.%1 LIKE ? ESCAPE '\\'").arg(column);
    s.params << QLatin1Char('%') + escaped + QLatin1Char('%');
  }
  s.sql.replace(QStringLiteral(" ORDER BY"), QStringLiteral(" WHERE ") + tests.join(QLatin1String(" OR ")) +
                                                 QStringLiteral(" ORDER BY"));
  return s;
}

void print(const char *what, const Stats &s, int rows = -1) {
  if (rows >= 0)
    std::printf("  %-48s median %8.2f ms   min %8.2f ms   (%d rows)\n", what, s.median, s.min, rows);
  else
    std::printf("  %-48s median %8.2f ms   min %8.2f ms\n", what, s.median, s.min);
}

// Statement of one needle for the list (name, code or mobile filter) or the search.
enum class Target { ListName, ListCode, ListMobile, Search };

Customers::Statement statementFor(Target target, const QString &needle) {
  switch (target) {
  case Target::ListName: return Customers::ListStatement({needle, {}, {}, {}, {}, {}});
  case Target::ListCode: return Customers::ListStatement({{}, needle, {}, {}, {}, {}});
  case Target::ListMobile: return Customers::ListStatement({{}, {}, needle, {}, {}, {}});
  case Target::Search: return Customers::SearchStatement(needle);
  }
  return {};
}

QString scanColumns(Target target) {
  switch (target) {
  case Target::ListName: return QStringLiteral("PersonFullName");
  case Target::ListCode: return QStringLiteral("NationalCode");
  case Target::ListMobile: return QStringLiteral("Mobile");
  case Target::Search: return QStringLiteral("PersonFullName,NationalCode");
  }
  return {};
}

void typing(NativeReader &raw, ZvGrid &grid, const char *title, Target target, const QString &typed, int runs) {
  std::printf("\n  %s, typing \"%s\"\n", title, qPrintable(typed));
  std::printf("  %-14s %20s %20s %20s %8s\n", "needle", "program (grid)", "same SQL, native", "LIKE scan, native",
              "rows");
  for (int i = 1; i <= typed.size(); ++i) {
    const QString needle = typed.left(i);
    const Customers::Statement statement = statementFor(target, needle);
    int rows = 0;
    const Stats program = timeRuns(runs, [&] {
      grid.open(statement.sql, statement.params);
      rows = grid.recordCount();
    });
    int rawRows = 0;
    const Stats native = timeRuns(runs, [&] { rawRows = raw.run(statement); });
    const Customers::Statement scan = likeScan(scanColumns(target), needle);
    const Stats scanned = timeRuns(runs, [&] { raw.run(scan); });
    if (rawRows != rows)
      std::printf("  !! row counts differ: program %d, native %d\n", rows, rawRows);
    const QByteArray label = "\"" + needle.toUtf8() + "\"";
    std::printf("  %-14s %8.2f (min %6.2f) %8.2f (min %6.2f) %8.2f (min %6.2f) %8d\n", label.constData(),
                program.median, program.min, native.median, native.min, scanned.median, scanned.min, rows);
  }
}

void typeOne(QWidget *target, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(target, &release);
}

// Opens the window until its first frame is painted, next to the statement its
// grid ran (captured from a first window) natively.
template <class Window>
void openingRatio(bench::RawDb &ref, const std::function<Window *()> &make, int width, int height, int runs,
                  const char *label, const char *name) {
  const bench::Captured statement = bench::captured(std::unique_ptr<Window>(make())->grid());
  bench::Times opening, native;
  int rows = 0;
  for (int i = 0; i < runs; ++i)
    bench::timePair(
        i, opening,
        [&] {
          std::unique_ptr<Window> window(bench::openUntilPainted<Window>(make, width, height));
          rows = window->grid()->rowCount();
        },
        native, [&] { ref.run(statement); });
  print(label, stats(opening.wallSamples), rows);
  bench::ratio(name, opening, native);
}

// Types the first letters of `typed` into a window's box one by one, each key
// until the window has run its search (after the pause) and painted the
// result, next to the statement it ran (captured in a first, untimed round)
// natively. One RATIO line per letter: <prefix>_1, _2, ...
void keystrokes(bench::RawDb &ref, QWidget *window, QLineEdit *box, ZvGrid *grid,
                const std::function<bool()> &pending, const QString &typed, const char *prefix, int runs) {
  const std::size_t keys = std::size_t(std::min<qsizetype>(typed.size(), 4));
  std::vector<bench::Captured> statements(keys);
  std::vector<bench::Times> program(keys), native(keys);
  for (int round = 0; round <= runs; ++round) {
    box->clear();
    bench::loopUntil([&] { return !pending(); });
    QApplication::processEvents();
    for (std::size_t k = 0; k < keys; ++k) {
      auto key = [&] { bench::untilLoadedAndPainted(window, grid, [&] { typeOne(box, typed[qsizetype(k)]); }); };
      if (round == 0) {
        key();
        statements[k] = bench::captured(grid);
      } else {
        bench::timePair(round, program[k], key, native[k], [&] { ref.run(statements[k]); });
      }
    }
  }
  for (std::size_t k = 0; k < keys; ++k) {
    const QByteArray name = QByteArray(prefix) + '_' + QByteArray::number(qulonglong(k + 1));
    bench::ratio(name.constData(), program[k], native[k]);
  }
}

// Types the text into a box letter by letter as a user would, timing what each
// key costs (its handler) and the search run once the typing pauses.
void typeIntoWindow(QLineEdit *box, const QString &typed, const std::function<int()> &shownRows,
                    const std::function<bool()> &searchPending) {
  std::vector<double> keys, searches, searchesLong;
  for (int round = 0; round < 3; ++round) {
    box->clear();
    while (searchPending())
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < typed.size(); ++i) {
      QElapsedTimer clock;
      clock.start();
      typeOne(box, typed[i]);
      keys.push_back(msSince(clock));
      // The event loop runs until the pause is over and the search has run;
      // the pass in which the search ran is its time.
      QElapsedTimer waited;
      waited.start();
      while (waited.elapsed() < 3000) {
        QElapsedTimer pass;
        pass.start();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!searchPending()) {
          (i >= 2 ? searchesLong : searches).push_back(msSince(pass));
          break;
        }
      }
    }
  }
  print("a keystroke (its handler)", stats(keys));
  print("search after the pause, 1-2 letters", stats(searches));
  print("search after the pause, 3+ letters", stats(searchesLong));
  std::printf("  %-48s %8.2f ms\n", "  slowest of them",
              searchesLong.empty() ? 0.0 : *std::max_element(searchesLong.begin(), searchesLong.end()));
  std::printf("  %-48s %d rows shown at the end\n", "", shownRows());
}

} // namespace

int main(int argc, char **argv) {
  bench::offscreenByDefault();
  QApplication app(argc, argv);
  const QString path = bench::databaseArgument(argc, argv, "bench_customers");
  if (path.isEmpty())
    return 2;
  try {
    TConnectionForm::open(path);
    NativeReader raw(path);
    // RATIO lines: minimum CPU times against the captured statement on the program's connection.
    bench::RawDb ref(TConnectionForm::nativeHandle());
    std::printf("bench_customers: %s\n  %d customers\n", qPrintable(path),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Person")).toInt());

    ZvGrid grid;
    std::printf("\n1. Opening the list: every customer by number\n");
    {
      const Customers::Statement all = Customers::ListStatement();
      int rows = 0;
      const Stats program = timeRuns(9, [&] {
        grid.open(all.sql, all.params);
        rows = grid.recordCount();
      });
      const Stats native = timeRuns(9, [&] { raw.run(all); });
      const Stats decoded = timeRuns(9, [&] { raw.run(all, true); });
      print("program (statement read into the grid)", program, rows);
      print("same statement, native SQLite", native, rows);
      print("native, texts also decoded to UTF-16", decoded, rows);
      std::printf("  %-48s %.2f (median), %.2f (min)\n", "ratio program / native", program.median / native.median,
                  program.min / native.min);
      std::printf("  %-48s %.2f (median), %.2f (min)\n", "ratio program / native with decoding",
                  program.median / decoded.median, program.min / decoded.min);
      std::printf("  plan: %s\n", qPrintable(raw.plan(all)));
      bench::Times mine, theirs;
      for (int i = 0; i < 9; ++i)
        bench::timePair(i, mine, [&] { grid.open(all.sql, all.params); }, theirs, [&] { ref.run(all.sql, all.params); });
      bench::ratio("customer_list_rows", mine, theirs);
    }

    std::printf("\n2. Search-as-you-type statements (ms: median and min of 9)\n");
    {
      const QString name = TLib::ScalarQuery(QStringLiteral("SELECT PersonFullName FROM Person WHERE PersonId = 4321"))
                               .toString();
      const QString code =
          TLib::ScalarQuery(QStringLiteral("SELECT NationalCode FROM Person WHERE NationalCode IS NOT NULL "
                                           "AND PersonId >= 777 ORDER BY PersonId LIMIT 1"))
              .toString();
      const QString mobile =
          TLib::ScalarQuery(QStringLiteral("SELECT Mobile FROM Person WHERE Mobile IS NOT NULL "
                                           "AND PersonId >= 999 ORDER BY PersonId LIMIT 1"))
              .toString();
      typing(raw, grid, "list, name filter", Target::ListName, name, 9);
      typing(raw, grid, "list, national-code filter", Target::ListCode, code.left(7), 9);
      typing(raw, grid, "list, mobile filter", Target::ListMobile, mobile.left(7), 9);
      typing(raw, grid, "search window (name or national code)", Target::Search, name, 9);
      std::printf("  plans: 3+ letters: %s\n         1-2 letters: %s\n",
                  qPrintable(raw.plan(Customers::SearchStatement(name.left(4)))),
                  qPrintable(raw.plan(Customers::SearchStatement(name.left(2)))));
    }

    std::printf("\n3. The search window's opening list: the newest customers, by name\n");
    {
      const Customers::Statement opening = Customers::SearchOpeningStatement();
      int rows = 0;
      const Stats program = timeRuns(7, [&] {
        grid.open(opening.sql, opening.params);
        rows = grid.recordCount();
      });
      const Stats native = timeRuns(7, [&] { raw.run(opening); });
      print("program (statement read into the grid)", program, rows);
      print("same statement, native SQLite", native, rows);
      std::printf("  plan: %s\n", qPrintable(raw.plan(opening)));
      std::printf("RATIO picker_opening_statement %.3f %.3f %.2f\n", program.min, native.min,
                  native.min > 0 ? program.min / native.min : 0.0);
    }

    std::printf("\n4. Windows\n");
    {
      const int runs = bench::runsFromEnvironment(5);
      auto makeList = [] { return new TPersonListForm; };
      openingRatio<TPersonListForm>(ref, makeList, 1400, 800, runs, "opening the list window (read and painted)",
                                    "customer_list_window_open");
      std::unique_ptr<TPersonListForm> form(bench::openUntilPainted<TPersonListForm>(makeList, 1400, 800));
      const QString name = TLib::ScalarQuery(QStringLiteral("SELECT PersonFullName FROM Person WHERE PersonId = 4321"))
                               .toString();
      std::printf("  list window, typing \"%s\" into the name filter\n", qPrintable(name));
      typeIntoWindow(
          form->nameEdit(), name, [&] { return form->grid()->rowCount(); },
          [&] { return form->searchPending(); });
      form.reset();

      // The customer picker (the search window), as an invoice opens it.
      auto makePicker = [] { return new TPersonSearchForm; };
      openingRatio<TPersonSearchForm>(ref, makePicker, 900, 600, runs,
                                      "opening the search window (read and painted)", "customer_picker_open");

      std::unique_ptr<TPersonSearchForm> search(bench::openUntilPainted<TPersonSearchForm>(makePicker, 900, 600));
      std::printf("  search window, typing \"%s\"\n", qPrintable(name));
      typeIntoWindow(
          search->searchEdit(), name, [&] { return search->grid()->rowCount(); },
          [&] { return search->searchPending(); });
      keystrokes(ref, search.get(), search->searchEdit(), search->grid(), [&] { return search->searchPending(); },
                 name, "customer_picker_key", runs);
    }
    TConnectionForm::destroy();
  } catch (const ZvError &error) {
    std::fprintf(stderr, "bench_customers: %s\n", qPrintable(error.message()));
    return 1;
  }
  return 0;
}
