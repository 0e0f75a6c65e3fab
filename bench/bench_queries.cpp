// bench_queries DB
//
// Times the queries the windows run most on a large database (made by
// bench_generate) through the program's own connection, and prints the query
// plan of each. Times are microseconds: the median and the minimum of many runs.
// Prints figures only; it never fails on a time.
#include "common/calendar.h"
#include "common/clock.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/textchecks.h"
#include "common/zverror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include "benchstats.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {


double microseconds(const QElapsedTimer &timer) { return static_cast<double>(timer.nsecsElapsed()) / 1000.0; }

void print(const QString &text) { std::printf("%s", text.toUtf8().constData()); }

// The plan SQLite chooses for the statement with these values, as an indented tree.
void printPlan(const QString &sql, const QVariantList &params) {
  QSqlQuery plan = TLib::PrepareAndRun(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
  QMap<int, int> depth;  // plan node id -> depth
  while (plan.next()) {
    const int id = plan.value(0).toInt();
    const int parent = plan.value(1).toInt();
    const int d = depth.value(parent, 0) + 1;
    depth[id] = d;
    print(QStringLiteral("    %1%2\n").arg(QString(2 * (d - 1), QLatin1Char(' ')), plan.value(3).toString()));
  }
}

void heading(const char *title, const QString &sql) {
  std::printf("\n%s\n", title);
  print(QStringLiteral("  SQL: %1\n").arg(QString(sql).simplified()));
}

void row(const QString &label, int runs, const Stats &s, const QString &extra = QString()) {
  print(QStringLiteral("  %1  runs %2  median %3 us  min %4 us%5\n")
            .arg(label, -28)
            .arg(runs, 5)
            .arg(s.median, 10, 'f', 1)
            .arg(s.min, 10, 'f', 1)
            .arg(extra.isEmpty() ? QString() : QStringLiteral("  ") + extra));
}

// Runs the prepared query with the values, reads every column of every row the
// way a grid model does, and returns the number of rows; firstRowUs gets the
// time until the first row was available.
long fetchAll(QSqlQuery &query, const QVariantList &params, double *firstRowUs = nullptr) {
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < params.size(); ++i)
    query.bindValue(i, params[i]);
  if (!query.exec())
    throw ZvError(ZvErrorClass::Database, query.lastError().text());
  long rows = 0;
  const int columns = query.record().count();
  bool first = true;
  while (query.next()) {
    if (first && firstRowUs) {
      *firstRowUs = microseconds(timer);
      first = false;
    }
    for (int c = 0; c < columns; ++c)
      (void)query.value(c);
    ++rows;
  }
  if (first && firstRowUs)
    *firstRowUs = microseconds(timer);
  query.finish();
  return rows;
}

// Runs a row-returning query `runs` times and prints its line: the full fetch
// times, the row count and the median time to the first row.
void timeFetches(QSqlQuery &query, const QVariantList &params, int runs, const QString &label) {
  std::vector<double> first, full;
  long rows = 0;
  for (int i = 0; i < runs; ++i) {
    double firstUs = 0;
    QElapsedTimer timer;
    timer.start();
    rows = fetchAll(query, params, &firstUs);
    full.push_back(microseconds(timer));
    first.push_back(firstUs);
  }
  row(label, runs, stats(full),
      QStringLiteral("%1 rows; first row: median %2 us").arg(rows).arg(stats(first).median, 0, 'f', 1));
}

QSqlQuery prepared(const QString &sql) {
  QSqlQuery query(SQLConn());
  query.setForwardOnly(true);
  if (!query.prepare(sql))
    throw ZvError(ZvErrorClass::Database, query.lastError().text() + QStringLiteral(": ") + sql);
  return query;
}

// (a) Allocation of the next key or number, exactly as the program asks for it.
void nextNumbers() {
  struct Case {
    const char *label;
    QString key, table, where;
  };
  const Case cases[] = {
      {"(a) next FactorNo (1, 1)", QStringLiteral("FactorNo"), QStringLiteral("Factor"),
       QStringLiteral("FactorPrintTypeId = 1 AND FactorTypeId = 1")},
      {"(a) next FactorNo (3, 2)", QStringLiteral("FactorNo"), QStringLiteral("Factor"),
       QStringLiteral("FactorPrintTypeId = 2 AND FactorTypeId = 3")},
      {"(a) next FactorId", QStringLiteral("FactorId"), QStringLiteral("Factor"), QString()},
      {"(a) next FactorDetailsId", QStringLiteral("FactorDetailsId"), QStringLiteral("FactorDetails"), QString()},
  };
  const int runs = 5000;
  for (const Case &c : cases) {
    // The text TLib::NewMaxKey builds, for its plan.
    QString sql = QStringLiteral("SELECT MAX(%1) AS MaxKeyField From %2").arg(c.key, c.table);
    if (!c.where.isEmpty())
      sql += QStringLiteral(" WHERE ") + c.where;
    heading(c.label, sql);
    qint64 value = 0;
    std::vector<double> samples;
    samples.reserve(runs);
    for (int i = 0; i < runs; ++i) {
      QElapsedTimer timer;
      timer.start();
      value = TLib::NewMaxKey(c.key, c.table, c.where);
      samples.push_back(microseconds(timer));
    }
    row(QStringLiteral("NewMaxKey"), runs, stats(samples), QStringLiteral("-> %1").arg(value));
    printPlan(sql, {});
  }
}

// (b) The lines of one invoice, as the editor, the preview and the list's detail panel read them.
void invoiceLines(std::mt19937_64 &random) {
  const QString sql = QStringLiteral(
      "SELECT FactorDetails.FactorDetailsId, FactorDetails.FactorId, FactorDetails.Row, FactorDetails.KalaOptionId, "
      "FactorDetails.KalaOptionCode, FactorDetails.KalaOptionName, FactorDetails.Number, FactorDetails.VahedId, "
      "FactorDetails.Price, FactorDetails.Takhfif, FactorDetails.Tax, FactorDetails.SumPrice, FactorDetails.Details, "
      "FactorDetails.TotalPrice, Vahed.VahedName FROM FactorDetails "
      "LEFT OUTER JOIN Vahed ON FactorDetails.VahedId = Vahed.VahedId "
      "WHERE FactorDetails.FactorId = ? ORDER BY FactorDetails.Row");
  heading("(b) one invoice's lines", sql);
  const qint64 lo = TLib::ScalarQuery(QStringLiteral("SELECT MIN(FactorId) FROM Factor")).toLongLong();
  const qint64 hi = TLib::ScalarQuery(QStringLiteral("SELECT MAX(FactorId) FROM Factor")).toLongLong();
  std::uniform_int_distribution<qint64> pick(lo, hi);
  QSqlQuery query = prepared(sql);
  const int runs = 5000;
  std::vector<double> samples;
  samples.reserve(runs);
  long rows = 0;
  for (int i = 0; i < runs; ++i) {
    const QVariantList params{pick(random)};
    QElapsedTimer timer;
    timer.start();
    rows += fetchAll(query, params);
    samples.push_back(microseconds(timer));
  }
  row(QStringLiteral("random invoices"), runs, stats(samples),
      QStringLiteral("%1 lines per invoice").arg(static_cast<double>(rows) / runs, 0, 'f', 2));
  printPlan(sql, {lo});
}

// (c) Customer name search with a fragment anywhere in the name.
void nameSearch() {
  const QString sql = QStringLiteral("SELECT PersonId, PersonFullName, NationalCode, Mobile FROM Person "
                                     "WHERE PersonFullName LIKE ? ORDER BY PersonId");
  heading("(c) customer name search", sql);
  // As typed; the search box turns Persian yeh and keheh into the stored forms.
  const char *fragments[] = {"ی", "محمد", "زاده", "کاظمی", "آذرنوش", "ناموجود"};
  QSqlQuery query = prepared(sql);
  const int runs = 21;
  for (const char *typed : fragments) {
    const QString fragment = TLib::NormalizeLetters(QString::fromUtf8(typed));
    const QVariantList params{QStringLiteral("%") + fragment + QStringLiteral("%")};
    timeFetches(query, params, runs, QStringLiteral("'%%1%' all rows").arg(fragment));
  }
  printPlan(sql, {QStringLiteral("%x%")});
}

// (d) The invoice list: every invoice of a kind, newest first.
void invoiceList() {
  const QString today = TLib::ZvMiladyToShamsiStr(Clock::now());
  const QString columns = QStringLiteral(
      "Factor.FactorNo, Factor.FactorDate, Factor.PersonId, Factor.PersonFullName, "
      "FactorPrintType.FactorPrintTypeId, FactorPrintType.FactorPrintTypeName, Factor.NaghdPay, Factor.SumPrice, "
      "Factor.SumTakhfif, Factor.SumTax, Factor.TotalPrice, Factor.FactorId, Factor.Pay, Factor.FactorTypeId "
      "FROM Factor LEFT OUTER JOIN FactorPrintType ON Factor.FactorPrintTypeId = FactorPrintType.FactorPrintTypeId ");
  struct Case {
    const char *title;
    QString sql;
    std::vector<QVariantList> params;
    QStringList labels;
  };
  const std::vector<Case> cases = {
      {"(d) invoice list, one kind",
       QStringLiteral("SELECT ") + columns + QStringLiteral("WHERE Factor.FactorTypeId = ? ORDER BY Factor.FactorId DESC"),
       {{1}, {2}, {3}},
       {QStringLiteral("kind 1 (sale)"), QStringLiteral("kind 2 (purchase)"), QStringLiteral("kind 3 (pro-forma)")}},
      // The list window at opening: its fixed condition and today's date as the end date.
      {"(d) invoice list as opened (end date today)",
       QStringLiteral("SELECT ") + columns +
           QStringLiteral("WHERE (Factor.FactorId IS NOT NULL) AND (Factor.FactorDate <= ?) ORDER BY Factor.FactorId DESC"),
       {{today}},
       {QStringLiteral("all kinds")}},
      {"(d) invoice list, sale tab (end date today)",
       QStringLiteral("SELECT ") + columns +
           QStringLiteral("WHERE (Factor.FactorId IS NOT NULL) AND (Factor.FactorTypeId = 1) AND (Factor.FactorDate <= ?) "
                          "ORDER BY Factor.FactorId DESC"),
       {{today}},
       {QStringLiteral("kind 1 (sale)")}},
      {"(d) invoice list, sale tab, a date range",
       QStringLiteral("SELECT ") + columns +
           QStringLiteral("WHERE (Factor.FactorId IS NOT NULL) AND (Factor.FactorTypeId = 1) AND (Factor.FactorDate >= ?) "
                          "AND (Factor.FactorDate <= ?) ORDER BY Factor.FactorId DESC"),
       {{QStringLiteral("1403/01/01"), QStringLiteral("1403/12/30")},
        {QStringLiteral("1404/12/01"), QStringLiteral("1404/12/29")}},
       {QStringLiteral("kind 1, year 1403"), QStringLiteral("kind 1, month 1404/12")}},
  };
  const int runs = 7;
  for (const Case &c : cases) {
    heading(c.title, c.sql);
    QSqlQuery query = prepared(c.sql);
    for (std::size_t p = 0; p < c.params.size(); ++p) {
      timeFetches(query, c.params[p], runs, c.labels[static_cast<int>(p)]);
    }
    printPlan(c.sql, c.params.front());
  }
}

void runAll(const char *title) {
  std::printf("\n=== %s ===\n", title);
  std::mt19937_64 random(1404);
  nextNumbers();
  invoiceLines(random);
  nameSearch();
  invoiceList();
}

bool hasStatistics() {
  return TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")).toInt() > 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: bench_queries DB\n");
    return 2;
  }
  try {
    TConnectionForm::open(args[1]);
    std::printf("database: %s (%lld invoices, %lld lines, %lld customers)\n", args[1].toUtf8().constData(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Factor")).toLongLong(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM FactorDetails")).toLongLong(),
                TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM Person")).toLongLong());
    std::printf("times in microseconds; SQLite %s\n",
                TLib::ScalarQuery(QStringLiteral("SELECT sqlite_version()")).toString().toUtf8().constData());
    if (!hasStatistics()) {
      runAll("without statistics (no ANALYZE has been run on this file)");
    } else {
      runAll("with statistics (after ANALYZE)");
      // An installation's file never gets ANALYZE, and the planner may choose
      // differently without statistics: the same queries on a copy without them.
      TConnectionForm::close();
      QTemporaryDir folder;
      const QString copy = folder.filePath(QStringLiteral("nostat.db"));
      if (!folder.isValid() || !QFile::copy(args[1], copy))
        throw ZvError(ZvErrorClass::InputOutput, QStringLiteral("cannot copy the database to ") + copy);
      QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
      TConnectionForm::open(copy);
      TLib::ExecSql(QStringLiteral("DROP TABLE sqlite_stat1"));
      TConnectionForm::close();
      TConnectionForm::open(copy);  // a fresh connection plans without the dropped figures
      runAll("without statistics (as in an installation's file)");
      TConnectionForm::close();
    }
    TConnectionForm::destroy();
  } catch (const ZvError &error) {
    std::fprintf(stderr, "bench_queries: %s\n", error.what());
    return 1;
  }
  return 0;
}
