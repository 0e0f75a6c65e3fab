// Printed invoices compared with reviewed reference pictures. After a deliberate
// change of layout or engine, run with PELARIN_UPDATE_GOLDEN=1 to write new
// references into resources/reports/golden, look at them, and commit them.
#include "core/reportfixture.h"
#include "invoices/core/invoiceprint_job.h"
#include "report/core/reportlayout.h"
#include "report/core/reportpaint.h"

#include <QDir>
#include <QtTest>

using namespace Report;

namespace {

// References and test pictures share this resolution. Another value changes the picture size, so
// the size comparison in pages() fails until the references are written anew.
constexpr double kDpi = 72;

// Share of pixels that differ clearly (any channel by more than 48 of 255).
double differingShare(const QImage &a, const QImage &b) {
  // Both pictures must have the same size and a 32-bit format: b is read with a's width and
  // height, and the scan lines are read as QRgb. pages() sees to both before the call.
  qint64 differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
    const QRgb *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      // The largest channel difference decides, so red 200 against 150 gives 50 and counts, while
      // 200 against 152 gives 48 and does not.
      const int d = qMax(qAbs(qRed(la[x]) - qRed(lb[x])),
                         qMax(qAbs(qGreen(la[x]) - qGreen(lb[x])), qAbs(qBlue(la[x]) - qBlue(lb[x]))));
      if (d > 48)
        ++differing;
    }
  }
  return double(differing) / (double(a.width()) * a.height());
}

} // namespace

class TestReportGolden : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(m_work.isValid());
    // Files written under a relative path land in the temporary folder instead of wherever the
    // test was started.
    QDir::setCurrent(m_work.path());
  }

  void pages_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("printType");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("page"); // -1: the last page
    QTest::newRow("official-sale") << 1 << 1 << 8 << 0;
    QTest::newRow("unofficial-purchase") << 2 << 2 << 5 << 0;
    QTest::newRow("long-invoice-first") << 1 << 1 << 200 << 0;
    QTest::newRow("long-invoice-last") << 1 << 1 << 200 << -1;
  }
  void pages() {
    QFETCH(int, kind);
    QFETCH(int, printType);
    QFETCH(int, lines);
    QFETCH(int, page);
    ReportFixture f;
    f.fillSettings();
    const auto prepared =
        InvoicePrint::PrepareInvoicePrintById(f.addInvoice(kind, printType, lines), f.folder(), QStringLiteral("1403/05/20"));
    const LaidReport report = layoutReport(prepared.tpl, prepared.data);
    QVERIFY(report.pageCount() > 0);
    // The page count was checked above, so -1 gives a valid index: with 6 pages it becomes 5.
    const int index = page < 0 ? report.pageCount() - 1 : page;
    const QImage actual = renderPage(report, index, kDpi).convertToFormat(QImage::Format_RGB32);
    // The row name is also the file name, so renaming a row means renaming its reference.
    const QString name = QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png");
    const QString reference = sourcePath(QStringLiteral("resources/reports/golden/")) + name;
    // A relative folder is looked up inside the temporary folder, because initTestCase changed the
    // current directory.
    const QString dump = qEnvironmentVariable("PELARIN_REPORT_DUMP"); // a folder for close looks
    if (!dump.isEmpty())
      renderPage(report, index, 200).save(QDir(dump).filePath(name));
    // Being set is enough: an empty value or 0 also overwrites the references. The return below
    // skips the comparison.
    if (qEnvironmentVariableIsSet("PELARIN_UPDATE_GOLDEN")) {
      QDir().mkpath(QFileInfo(reference).path());
      QVERIFY(actual.save(reference));
      return;
    }
    QImage expected(reference);
    QVERIFY2(!expected.isNull(), qPrintable(QStringLiteral("no reference picture ") + reference));
    expected = expected.convertToFormat(QImage::Format_RGB32);
    // A mismatch ends the test here, which keeps differingShare from reading past the smaller
    // picture.
    QCOMPARE(actual.size(), expected.size());
    const double share = differingShare(actual, expected);
    // On a picture of 595 by 842 pixels, 0.3 percent lets about 1500 pixels differ.
    if (share > 0.003) {
      actual.save(QDir(m_work.path()).filePath(name));
      QFAIL(qPrintable(QStringLiteral("%1: %2% of the pixels differ").arg(name).arg(share * 100, 0, 'f', 2)));
    }
  }

private:
  QTemporaryDir m_work;
};

QTEST_MAIN(TestReportGolden)
#include "tst_reportgolden.moc"
