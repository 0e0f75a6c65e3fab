// bench_grid [DATABASE]
//
// Times the data grid on the invoice list's size: loading 200,000 invoice rows,
// sorting a column, working out the footers, searching, and the process memory
// the rows take (VmRSS before and after). With a database path whose file has a
// Factor table, the rows are the invoice list's query over that table;
// otherwise 200,000 invoice-like rows are made in memory.
#include "common/connection.h"
#include "common/records.h"
#include "common/zverror.h"
#include "controls/zvgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kRows = 200000;

long rssKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// The user-interface thread's CPU time: unlike the wall clock it does not grow
// when other programs share the processors.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall-clock and CPU time of one step.
class Stopwatch {
public:
  Stopwatch() { restart(); }
  void restart() {
    m_wall.restart();
    m_cpu = cpuMs();
  }
  void report(const char *what) {
    std::printf("%-36s %9.1f ms wall %9.1f ms cpu\n", what, m_wall.nsecsElapsed() / 1e6, cpuMs() - m_cpu);
    restart();
  }

private:
  QElapsedTimer m_wall;
  double m_cpu = 0;
};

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

// The invoice list's query: Factor with its print type name, newest first.
const char *kInvoiceQuery =
    "SELECT Factor.FactorNo, Factor.FactorDate, Factor.PersonId, Factor.PersonFullName, "
    "Factor.FactorPrintTypeId, FactorPrintType.FactorPrintTypeName, Factor.NaghdPay, Factor.SumPrice, "
    "Factor.SumTakhfif, Factor.SumTax, Factor.TotalPrice, Factor.FactorId, Factor.Pay, Factor.FactorTypeId "
    "FROM Factor LEFT OUTER JOIN FactorPrintType ON Factor.FactorPrintTypeId = FactorPrintType.FactorPrintTypeId "
    "WHERE (Factor.FactorId IS NOT NULL) ORDER BY Factor.FactorId DESC";

void fillInMemory(ZvGridData &data) {
  static const QStringList fields = {"FactorNo",   "FactorDate", "PersonId",   "PersonFullName",
                                     "FactorPrintTypeId", "FactorPrintTypeName", "NaghdPay", "SumPrice",
                                     "SumTakhfif", "SumTax",     "TotalPrice", "FactorId",
                                     "Pay",        "FactorTypeId"};
  static const QStringList first = {"علي", "محمد", "زهرا", "فاطمه", "حسين", "مريم", "رضا", "سارا", "مهدي", "نرگس"};
  static const QStringList last = {"احمدي", "محمدي", "حسيني", "رضايي", "كريمي", "موسوي", "جعفري", "صادقي"};
  static const QStringList printTypes = {"رسمي", "غير رسمي"};
  QRandomGenerator random(1403);
  data.reset(fields);
  data.reserve(kRows);
  QVariantList row;
  row.resize(fields.size());
  for (int i = 0; i < kRows; ++i) {
    const int id = kRows - i;
    const qint64 sum = 10000 * qint64(1 + random.bounded(50000));
    const qint64 off = sum / 100 * random.bounded(10);
    const bool official = random.bounded(2) == 0;
    const qint64 tax = official ? (sum - off) / 10 : 0;
    row[0] = qint64(1 + id / 6);
    row[1] = QStringLiteral("%1/%2/%3")
                 .arg(1399 + id % 6)
                 .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                 .arg(1 + random.bounded(29), 2, 10, QLatin1Char('0'));
    row[2] = 1 + random.bounded(100000);
    row[3] = first[random.bounded(first.size())] + QLatin1Char(' ') + last[random.bounded(last.size())] +
             QLatin1Char(' ') + QString::number(random.bounded(1000));
    row[4] = official ? 1 : 2;
    row[5] = printTypes[official ? 0 : 1];
    row[6] = random.bounded(2);
    row[7] = sum - off;
    row[8] = off;
    row[9] = tax;
    row[10] = sum - off + tax;
    row[11] = qint64(id);
    row[12] = random.bounded(2);
    row[13] = 1 + random.bounded(3);
    data.appendRow(row.constData(), int(row.size()));
  }
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  const QString databasePath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

  bool fromDatabase = false;
  if (!databasePath.isEmpty() && QFileInfo::exists(databasePath)) {
    try {
      TConnectionForm::create();
      TConnectionForm::open(databasePath);
      fromDatabase = TLib::ScalarQuery("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'Factor'")
                         .toInt() == 1;
    } catch (const ZvError &e) {
      std::printf("cannot open %s: %s\n", qPrintable(databasePath), qPrintable(e.message()));
    }
  }

  ZvGrid grid;
  grid.addCalcField("NaghdPayStr", [](const ZvGridRecord &r) {
    return r.intValue("NaghdPay") ? QStringLiteral("نقدی") : QStringLiteral("غیر نقدی");
  });
  grid.addCalcField("PayStr", [](const ZvGridRecord &r) {
    return r.intValue("Pay") ? QStringLiteral("پرداخت شده") : QStringLiteral("پرداخت نشده");
  });
  grid.setColumns(invoiceColumns());
  grid.setTickBoxes(true);
  grid.setTickSumField("TotalPrice");
  grid.setSearchPanel(true);
  grid.resize(1200, 700);
  grid.show();
  QApplication::processEvents();

  const long rssBefore = rssKiB();
  Stopwatch timer;
  if (fromDatabase) {
    grid.open(QString::fromLatin1(kInvoiceQuery));
  } else {
    grid.loadRows(fillInMemory);
    grid.setReloader([&grid] { grid.loadRows(fillInMemory); });
  }
  std::printf("rows: %d (%s)\n", grid.recordCount(),
              fromDatabase ? qPrintable(QStringLiteral("invoice list query on ") + databasePath)
                           : "made in memory");
  timer.report(fromDatabase ? "load (query + rows into grid)" : "load (make rows + into grid)");
  QApplication::processEvents(); // the first paint of the loaded grid
  timer.report("first paint");
  const long rssAfter = rssKiB();

  struct Sort {
    const char *label;
    const char *field;
  };
  const Sort sorts[] = {{"sort TotalPrice ascending", "TotalPrice"},
                        {"sort TotalPrice descending", "TotalPrice"},
                        {"sort FactorDate (text)", "FactorDate"},
                        {"sort PersonFullName (Persian text)", "PersonFullName"},
                        {"sort PayStr (calculated text)", "PayStr"}};
  for (const Sort &s : sorts) {
    timer.restart();
    grid.clickTitle(QString::fromLatin1(s.field));
    timer.report(s.label);
  }

  timer.restart();
  grid.model()->recalculateFooters();
  timer.report("footers (count + 4 sums)");
  std::printf("  footer TotalPrice = %s\n", qPrintable(grid.footerText("TotalPrice")));

  timer.restart();
  grid.tickAll();
  timer.report("tick all rows (count + sum)");
  std::printf("  ticked %d, sum %s\n", grid.tickedCount(), qPrintable(ZvGrid::formatNumber(grid.tickedSum())));

  timer.restart();
  grid.setSearchText(QStringLiteral("محمد"));
  timer.report("search panel (one word)");
  std::printf("  %d rows shown\n", grid.rowCount());
  grid.setSearchText(QString());

  timer.restart();
  TLib::Refresh_PreservePosition(&grid);
  timer.report("Refresh_PreservePosition");

  std::printf("memory: VmRSS %ld KiB before, %ld KiB after loading: %.1f MB for the rows\n", rssBefore, rssAfter,
              (rssAfter - rssBefore) / 1024.0);
  std::printf("  (rows as stored: about %.1f MB)\n", grid.model()->store().memoryUse() / 1048576.0);
  if (fromDatabase)
    TConnectionForm::close();
  return 0;
}
