// bench_counter DB
//
// What the counter and the home page wait for on the large database
// (bench_generate: 10,000 goods options, 200,000 invoices): one scanned code to
// its line shown in the quick sale window, the home page's figures read and
// drawn, the day's report, the debtors and the goods running out. Each figure
// is the median wall time of several runs, in milliseconds. Works on a copy, so
// the database is left as it was.
#include "benchcommon.h"
#include "catalogue/core/stock.h"
#include "common/appvalues.h"
#include "common/connection.h"
#include "common/records.h"
#include "counter/core/countervalues.h"
#include "counter/quicksaleform.h"
#include "money/core/balances.h"
#include "money/core/dayreport.h"
#include "money/core/homefigures.h"
#include "security/core/securityvalues.h"
#include "shell/mainform.h"
#include "shell/mainmenuform.h"
#include "windowservices/rights.h"
#include "windowservices/seams.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <cstdio>

int main(int argc, char **argv) {
  bench::offscreenByDefault();
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const QString source = bench::databaseArgument(argc, argv, "bench_counter");
  if (source.isEmpty())
    return 1;
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("Pelarin.db"));
  if (!QFile::copy(source, db))
    return 1;
  TConnectionForm::open(db);
  const int runs = bench::runsFromEnvironment(15);
  // The last day that holds sales: the figures of a busy day.
  TodayDate = TLib::ScalarQuery(QStringLiteral("SELECT MAX(FactorDate) FROM Factor WHERE FactorTypeId = 1")).toString();

  QStringList codes;
  {
    auto q = TLib::RunQuery(QStringLiteral("SELECT KalaOptionCode FROM KalaOption WHERE "
                                           "KalaOptionCode IS NOT NULL ORDER BY KalaOptionId LIMIT 200"));
    for (; q->isValid() && q->next();)
      codes << q->value(0).toString();
  }
  auto *form = new TQuickSaleForm;
  form->resize(1024, 768);
  form->show();
  QApplication::processEvents();
  auto *code = form->findChild<QLineEdit *>(QStringLiteral("CodeEdit"));
  int next = 0;
  bench::Times scan;
  for (int i = 0; i < runs * 3 && !codes.isEmpty(); ++i) {
    code->setText(codes.at(next++ % codes.size()));
    bench::timeOnce(scan, [&] {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(code, &press);
      form->repaint();
    });
  }
  std::printf("quick sale scan to its shown line: %.2f ms (median of %d, %d options)\n", scan.median(),
              int(scan.wallSamples.size()),
              TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM KalaOption")).toInt());
  delete form;

  const bench::Times home = bench::timeRuns(runs, [] { Money::ReadHomeFigures(TodayDate); });
  std::printf("home page figures read: %.2f ms\n", home.median());
  {
    // The home page as an administrator sees it: made, its figures read and
    // both charts drawn once.
    Seams::setTestMode(true); // the main window's start-up questions answer themselves
    CurrentUserId = 1;
    CurrentGroupId = QStringLiteral("1");
    MainForm = new TMainForm;
    TLib::SecureMenu(MainForm, CurrentGroupId);
    const bench::Times drawn = bench::timeRuns(runs, [] {
      TMainMenuForm page;
      page.resize(1024, 640);
      page.show();
      page.repaint();
    });
    std::printf("home page made, read and drawn: %.2f ms\n", drawn.median());
    delete MainForm;
    MainForm = nullptr;
  }
  const bench::Times day = bench::timeRuns(runs, [] { Money::ReadDayReport(TodayDate); });
  std::printf("day report: %.2f ms\n", day.median());
  const bench::Times debtors = bench::timeRuns(3, [] { Money::Debtors({}, TodayDate); });
  std::printf("debtors (every customer): %.2f ms\n", debtors.median());
  const bench::Times low = bench::timeRuns(runs, [] { Catalogue::LowStock(); });
  std::printf("goods running out: %.2f ms\n", low.median());
  TConnectionForm::destroy();
  return 0;
}
