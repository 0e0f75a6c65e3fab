// bench_queries DB
//
// The reads the windows run most, on a large database (made by bench_generate),
// through the program's own code next to the same statement through the native
// library on the same connection (prepared once, every value of every row
// read once): the next key and number (NewMaxKey), one invoice's lines, the
// customer list and search (one to four letters), and the invoice list as
// opened, on each tab and for a month, on the statements the list window runs
// (captured from it), read into a list's rows. Prints figures, the plan
// of each statement (PLAN lines) and RATIO lines; it never fails on a time.
#include "common/appvalues.h"
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/fastquery.h"
#include "common/records.h"
#include "common/zverror.h"
#include "controls/zvgriddata.h"
#include "controls/shamsidateedit.h"
#include "customers/core/customer_store.h"
#include "invoices/factoroutlistform.h"
#include "windowservices/seams.h"

#include "benchcommon.h"

#include <QApplication>
#include <QMap>
#include <QTabWidget>

#include <cstdio>
#include <memory>
#include <random>

using namespace bench;

namespace {

// The plan SQLite chooses for the statement with these values, one PLAN line a step.
void printPlan(const char *name, const QString &sql, const QVariantList &params) {
  TLib::FastQuery plan(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
  QMap<qint64, int> depth; // plan node id -> depth
  while (plan.next()) {
    const int d = depth.value(plan.intValue(1), 0) + 1;
    depth[plan.intValue(0)] = d;
    std::printf("PLAN %s %s%s\n", name, QByteArray(2 * (d - 1), ' ').constData(), plan.text(3).toUtf8().constData());
  }
}

void line(const char *what, const Times &program, const Times &raw, const QString &extra = QString()) {
  std::printf("  %-40s program min %9.3f ms   native min %9.3f ms   %s\n", what, program.cpu, raw.cpu,
              extra.toUtf8().constData());
}

// Every column of every row through the typed reads (what a caller of the
// native reader does), without a QVariant per value.
long readAll(TLib::FastQuery &query) {
  long rows = 0;
  std::size_t sink = 0;
  const int columns = query.columnCount();
  while (query.next()) {
    ++rows;
    for (int c = 0; c < columns; ++c) {
      switch (query.type(c)) {
      case TLib::FastQuery::Type::Integer: sink += std::size_t(query.intValue(c)); break;
      case TLib::FastQuery::Type::Real: sink += std::size_t(query.realValue(c)); break;
      case TLib::FastQuery::Type::Text: sink += std::size_t(query.utf8(c).size()); break;
      default: break;
      }
    }
  }
  return rows + long(sink & 0);
}

// (a) The next key or number, as the program asks for it.
void nextNumbers(RawDb &raw, int runs) {
  struct Case {
    const char *name;
    QString key, table, where;
  };
  const Case cases[] = {
      {"next_number", QStringLiteral("FactorNo"), QStringLiteral("Factor"),
       QStringLiteral("FactorPrintTypeId = 1 AND FactorTypeId = 1")},
      {"next_factor_id", QStringLiteral("FactorId"), QStringLiteral("Factor"), QString()},
      {"next_line_id", QStringLiteral("FactorDetailsId"), QStringLiteral("FactorDetails"), QString()},
  };
  std::printf("\n(a) next key or number (NewMaxKey), microseconds\n");
  for (const Case &c : cases) {
    // The text NewMaxKey builds.
    QString sql = QStringLiteral("SELECT MAX(%1) AS MaxKeyField From %2").arg(c.key, c.table);
    if (!c.where.isEmpty())
      sql += QStringLiteral("\nWHERE ") + c.where;
    Times program, native;
    qint64 value = 0;
    for (int i = 0; i < runs; ++i)
      timePair(i, program, [&] { value = TLib::NewMaxKey(c.key, c.table, c.where); }, native, [&] { raw.run(sql); });
    line(c.name, program, native, QStringLiteral("-> %1").arg(value));
    ratio(c.name, program, native);
    printPlan(c.name, sql, {});
  }
}

// (b) One invoice's lines, as the editor, the preview and the list's detail panel read them.
void invoiceLines(RawDb &raw, int runs) {
  const QString sql = QStringLiteral(
      "SELECT FactorDetails.FactorDetailsId, FactorDetails.FactorId, FactorDetails.Row, FactorDetails.KalaOptionId, "
      "FactorDetails.KalaOptionCode, FactorDetails.KalaOptionName, FactorDetails.Number, FactorDetails.VahedId, "
      "FactorDetails.Price, FactorDetails.Takhfif, FactorDetails.Tax, FactorDetails.SumPrice, FactorDetails.Details, "
      "FactorDetails.TotalPrice, Vahed.VahedName FROM FactorDetails "
      "LEFT OUTER JOIN Vahed ON FactorDetails.VahedId = Vahed.VahedId "
      "WHERE FactorDetails.FactorId = ? ORDER BY FactorDetails.Row");
  const qint64 lo = TLib::ScalarQuery(QStringLiteral("SELECT MIN(FactorId) FROM Factor")).toLongLong();
  const qint64 hi = TLib::ScalarQuery(QStringLiteral("SELECT MAX(FactorId) FROM Factor")).toLongLong();
  std::mt19937_64 random(1404);
  std::uniform_int_distribution<qint64> pick(lo, hi);
  Times program, native;
  long lines = 0;
  for (int i = 0; i < runs; ++i) {
    const QVariantList params{pick(random)};
    timePair(
        i, program,
        [&] {
          TLib::FastQuery query(sql, params);
          lines += readAll(query);
        },
        native, [&] { raw.run(sql, params); });
  }
  std::printf("\n(b) one invoice's lines\n");
  line("invoice_lines", program, native, QStringLiteral("%1 lines an invoice").arg(double(lines) / runs, 0, 'f', 2));
  ratio("invoice_lines", program, native);
  printPlan("invoice_lines", sql, {lo});
}

// A list's rows read through the native reader, as a list window's grid holds them.
long intoRows(ZvGridData &rows, const QString &sql, const QVariantList &params) {
  TLib::FastQuery query(sql, params);
  rows.loadFromStatement(query.statement());
  return rows.rowCount();
}

// (c) The customer list as opened, and the customer search (name or national
// code containing the typed text) with one to four letters, through the
// customers' own statements.
void customers(RawDb &raw, int runs) {
  std::printf("\n(c) customers\n");
  ZvGridData rows;
  auto measure = [&](const char *name, const Customers::Statement &statement, const QString &note) {
    Times program, native;
    long found = 0;
    for (int i = 0; i < runs; ++i)
      timePair(i, program, [&] { found = intoRows(rows, statement.sql, statement.params); }, native,
               [&] { raw.run(statement.sql, statement.params); });
    line(name, program, native, QStringLiteral("%1: %2 rows").arg(note).arg(found));
    ratio(name, program, native);
    printPlan(name, statement.sql, statement.params);
  };
  measure("customer_list", Customers::ListStatement(), QStringLiteral("every customer"));
  // As typed: one letter, then a name growing letter by letter.
  const char *typed[] = {"ی", "مح", "محم", "محمد"};
  for (int letters = 1; letters <= 4; ++letters) {
    const QString text = QString::fromUtf8(typed[letters - 1]);
    const QByteArray name = "customer_search_" + QByteArray::number(letters);
    measure(name.constData(), Customers::SearchStatement(text), QStringLiteral("'%1'").arg(text));
  }
}

// (d) The invoice list, on the statements its window runs: opened, each tab,
// a month on the sale tab; captured from the window's grid after each change.
void invoiceList(RawDb &raw, int runs) {
  TodayDate = TLib::ZvMiladyToShamsiStr(Clock::now());
  struct Case {
    const char *name;
    Captured statement;
  };
  std::vector<Case> cases;
  {
    TFactorOutListForm window;
    cases.push_back({"invoice_list_opened", captured(window.grid())});
    const char *tabs[] = {"invoice_list_sale", "invoice_list_purchase", "invoice_list_proforma"};
    for (int tab = 1; tab <= 3; ++tab) {
      window.tabs()->setCurrentIndex(tab);
      cases.push_back({tabs[tab - 1], captured(window.grid())});
    }
    window.tabs()->setCurrentIndex(1);
    window.findChild<ShamsiDateEdit *>(QStringLiteral("FromDateEdit"))->setText(QStringLiteral("1404/12/01"));
    window.findChild<ShamsiDateEdit *>(QStringLiteral("ToDateEdit"))->setText(QStringLiteral("1404/12/29"));
    window.filter();
    cases.push_back({"invoice_list_sale_month", captured(window.grid())});
  }
  std::printf("\n(d) invoice list, the window's statements read into a list's rows\n");
  ZvGridData rows;
  for (const Case &c : cases) {
    Times program, native;
    long found = 0;
    const Captured &s = c.statement;
    for (int i = 0; i < runs; ++i)
      timePair(i, program, [&] { found = intoRows(rows, s.sql, s.params); }, native, [&] { raw.run(s); });
    line(c.name, program, native, QStringLiteral("%1 rows").arg(found));
    ratio(c.name, program, native);
    printPlan(c.name, s.sql, s.params);
  }
}

} // namespace

int main(int argc, char **argv) {
  bench::offscreenByDefault();
  QApplication app(argc, argv); // the invoice list's statements come from its window
  Seams::setTestMode(true);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: bench_queries DB\n");
    return 2;
  }
  const int runs = bench::runsFromEnvironment(7);
  try {
    TConnectionForm::open(args[1]);
    auto raw = std::make_unique<RawDb>(TConnectionForm::nativeHandle());
    std::printf("bench_queries: %s (%lld invoices, %lld lines, %lld customers), SQLite %s\n",
                args[1].toUtf8().constData(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Factor")).toLongLong(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM FactorDetails")).toLongLong(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Person")).toLongLong(),
                TLib::ScalarQuery(QStringLiteral("SELECT sqlite_version()")).toString().toUtf8().constData());
    std::printf("minimum CPU time of the thread; statistics (ANALYZE): %s\n",
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'"))
                        .toInt()
                    ? "yes"
                    : "no");
    // BENCH_ONLY=a|b|c|d runs one part.
    const QByteArray only = qgetenv("BENCH_ONLY");
    if (only.isEmpty() || only == "a")
      nextNumbers(*raw, runs * 300);
    if (only.isEmpty() || only == "b")
      invoiceLines(*raw, runs * 300);
    if (only.isEmpty() || only == "c")
      customers(*raw, runs);
    if (only.isEmpty() || only == "d")
      invoiceList(*raw, runs);
    raw.reset(); // its statements go before the connection closes
    TConnectionForm::destroy();
  } catch (const ZvError &error) {
    std::fprintf(stderr, "bench_queries: %s\n", qPrintable(error.message()));
    return 1;
  } catch (const std::exception &error) {
    std::fprintf(stderr, "bench_queries: %s\n", error.what());
    return 1;
  }
  return 0;
}
