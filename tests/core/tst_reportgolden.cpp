// Printed invoices compared with reviewed reference pictures, and checked that no
// stored text is cut: every laid-out text run holds its whole value and fits its
// box. After a deliberate change of layout or engine, run with
// PELARIN_UPDATE_GOLDEN=1 to write new references into resources/reports/golden,
// look at them, and commit them.
#include "common/records.h"
#include "core/reportfixture.h"
#include "customers/core/customer_report.h"
#include "invoices/core/invoiceprint_job.h"
#include "report/core/reportexpr.h"
#include "report/core/reportlayout.h"
#include "report/core/reportpaint.h"

#include <QDir>
#include <QFontMetricsF>
#include <QtTest>

using namespace Report;
using InvoicePrint::InvoiceLayout;

namespace {

// Both the stored references and the fresh renderings use this resolution. Changing it changes the
// picture size, so the size comparison fails until the references are written again.
constexpr double kDpi = 72;

// Share of pixels that differ clearly (any channel by more than 48 of 255).
double differingShare(const QImage &a, const QImage &b) {
  // The bounds come from a alone and the rows are read as QRgb, so both images must have the same
  // size and a 32-bit format. compareWithReference sees to both before calling.
  qint64 differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
    const QRgb *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      // The largest of the three channel differences decides: red 200 against 150 gives 50 and
      // counts, while a difference of exactly 48 does not. This lets faint edge smoothing pass.
      const int d = qMax(qAbs(qRed(la[x]) - qRed(lb[x])),
                         qMax(qAbs(qGreen(la[x]) - qGreen(lb[x])), qAbs(qBlue(la[x]) - qBlue(lb[x]))));
      if (d > 48)
        ++differing;
    }
  }
  return double(differing) / (double(a.width()) * a.height());
}

// Strips the direction isolate marks, which would otherwise break up a plain substring search.
// Values searched for in the result must not contain such marks themselves.
QString plain(QString s) {
  s.remove(kIsolateStart);
  s.remove(kIsolateEnd);
  return s;
}

// Texts that do not fit their box (wider than it, or lines below its foot).
QStringList cutTexts(const LaidReport &report) {
  QStringList cut;
  for (const LaidPage &page : report.pages)
    for (const Primitive &p : page.items) {
      if (p.kind != Primitive::Text)
        continue;
      const QFontMetricsF metrics(fontFor(p.font));
      auto check = [&](const QString &text, const QRect &line) {
        if (metrics.horizontalAdvance(text) > line.width() + 2 || line.bottom() > p.rect.bottom() + 2)
          cut << p.objectName + QStringLiteral(": ") + plain(text);
      };
      // Without broken lines the whole text is measured against singleLine, and the loop below
      // then has nothing to do.
      if (p.lines.isEmpty())
        check(p.text, p.singleLine);
      for (const TextLine &line : p.lines)
        check(line.text, line.rect);
    }
  return cut;
}

// The whole printed text of one run, its broken lines joined again.
bool holdsWhole(const LaidReport &report, const QString &value) {
  for (const LaidPage &page : report.pages)
    for (const Primitive &p : page.items) {
      if (p.kind != Primitive::Text || !plain(p.text).contains(value))
        continue;
      // The run is drawn as one line, so its text is complete here; whether it fits is the concern
      // of cutTexts.
      if (p.lines.isEmpty())
        return true;
      // Breaking may drop the space at a line end, so both sides are compared without spaces: "ab
      // cd" laid out as "ab" and "cd" joins to "abcd" and matches. If the lines lack part of the
      // value, the search goes on with the next run.
      QString joined;
      for (const TextLine &line : p.lines)
        joined += plain(line.text);
      QString compact = value;
      compact.remove(u' ');
      joined.remove(u' ');
      joined.remove(u'\n');
      if (joined.contains(compact))
        return true;
    }
  return false;
}

} // namespace

class TestReportGolden : public QObject {
  Q_OBJECT

private slots:
  // QtTest runs this before the first test. With the temporary folder as current directory, files
  // written by relative path stay out of the source tree.
  void initTestCase() {
    QVERIFY(m_work.isValid());
    QDir::setCurrent(m_work.path());
  }

  // The row names also become the file names of the reference pictures, so renaming a row means
  // renaming its picture.
  void pages_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("printType");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("lines"); // 0: the hard invoice (9 lines, long texts, a 14-digit amount)
    QTest::addColumn<int>("page");  // -1: the last page
    const int standard = int(InvoiceLayout::Standard);
    QTest::newRow("official-sale") << 1 << 1 << standard << 0 << 0;
    QTest::newRow("official-pro-forma") << 3 << 1 << standard << 0 << 0;
    QTest::newRow("unofficial-sale") << 1 << 2 << standard << 0 << 0;
    QTest::newRow("official-purchase") << 2 << 1 << standard << 0 << 0;
    QTest::newRow("unofficial-purchase") << 2 << 2 << standard << 0 << 0;
    QTest::newRow("unofficial-sale-a5") << 1 << 2 << int(InvoiceLayout::A5) << 0 << 0;
    QTest::newRow("receipt") << 1 << 2 << int(InvoiceLayout::Receipt) << 0 << 0;
    // Two rows print the same 200-line invoice to compare its first and its last page. The checks
    // for whole values in pages() are skipped for them, as lines is not 0.
    QTest::newRow("long-invoice-first") << 1 << 1 << standard << 200 << 0;
    QTest::newRow("long-invoice-last") << 1 << 1 << standard << 200 << -1;
  }
  void pages() {
    QFETCH(int, kind);
    QFETCH(int, printType);
    QFETCH(int, layout);
    QFETCH(int, lines);
    QFETCH(int, page);
    ReportFixture f;
    f.fillSettings();
    const qint64 id = lines == 0 ? f.addHardInvoice(kind, printType) : f.addInvoice(kind, printType, lines);
    const auto prepared = InvoicePrint::PrepareInvoicePrintById(id, f.folder(), QStringLiteral("1403/05/20"),
                                                                InvoiceLayout(layout));
    QCOMPARE(prepared.load, LoadResult::Loaded);
    const LaidReport report = layoutReport(prepared.tpl, prepared.data);
    QVERIFY(report.pageCount() > 0);
    // This looks at every page, while the picture comparison below covers just one.
    const QStringList cut = cutTexts(report);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    if (lines == 0) {
      // Nothing of the stored values is lost, and the 9 lines keep to one page.
      QCOMPARE(report.pageCount(), 1);
      // The expected value goes through printedForm because the report shows Persian digits, which
      // the stored spelling would not match.
      QVERIFY(holdsWhole(report, printedForm(QStringLiteral("12,345,678,901,234"), DigitStyle::Persian)));
      if (InvoiceLayout(layout) != InvoiceLayout::Receipt) {
        QVERIFY2(holdsWhole(report, printedForm(ReportFixture::longName(), DigitStyle::Persian)), "long name cut");
        QVERIFY2(holdsWhole(report, printedForm(ReportFixture::longAddress().left(250), DigitStyle::Persian)),
                 "long address cut");
      }
      QVERIFY(holdsWhole(report, printedForm(QStringLiteral("كاغذ A4 80 گرمي، بسته 300 برگي"), DigitStyle::Persian)));
    }
    // The page count was checked to be above 0, so -1 gives a valid index: with 5 pages it becomes
    // 4.
    compareWithReference(report, page < 0 ? report.pageCount() - 1 : page, QString::fromLatin1(QTest::currentDataTag()));
  }

  // The customer list with a customer of the longest name and address.
  void customerList() {
    ReportFixture f;
    f.addInvoice(1, 1, 1); // the customer
    // The name is stored cut to 100 characters but searched for below in full, so longName() must
    // not grow beyond 100.
    TLib::ExecSql(QStringLiteral("UPDATE Person SET PersonFullName = ?, Address = ?, Mobile = '09121234567', "
                                 "NationalCode = '0012345679', Cmnt = ? WHERE PersonId = 1"),
                  {ReportFixture::longName().left(100), ReportFixture::longAddress().left(250),
                   QStringLiteral("مشتري قديمي، خريد عمده")});
    TLib::ExecSql(QStringLiteral("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Active) VALUES (2, 1, 'علي رضايي', 1)"));
    Customers::CustomerListPrint list =
        Customers::PrepareCustomerList({1, 2}, f.folder(), QStringLiteral("1403/05/20"), QStringLiteral("فروشگاه نمونه"));
    // The titles must be set before layoutReport reads the template and data.
    list.setTitle(QStringLiteral("لیست مشتریان"), QStringLiteral("پانوشت گزارش"));
    const LaidReport report = layoutReport(list.tpl, list.data);
    QCOMPARE(report.pageCount(), 1);
    const QStringList cut = cutTexts(report);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    QVERIFY(holdsWhole(report, printedForm(ReportFixture::longName(), DigitStyle::Persian)));
    QVERIFY(holdsWhole(report, printedForm(ReportFixture::longAddress().left(250), DigitStyle::Persian)));
    compareWithReference(report, 0, QStringLiteral("customer-list"));
  }

private:
  QTemporaryDir m_work;

  // A failing check returns from this helper only, not from the test that called it, so callers
  // run it as their last step.
  void compareWithReference(const LaidReport &report, int index, const QString &tag) {
    const QImage actual = renderPage(report, index, kDpi).convertToFormat(QImage::Format_RGB32);
    const QString name = tag + QStringLiteral(".png");
    const QString reference = sourcePath(QStringLiteral("resources/reports/golden/")) + name;
    const QString dump = qEnvironmentVariable("PELARIN_REPORT_DUMP"); // a folder for close looks
    // Saved before any comparison, so the larger picture exists even when the test then fails.
    if (!dump.isEmpty())
      renderPage(report, index, 200).save(QDir(dump).filePath(name));
    // Only the presence of the variable counts, so a value of 0 also rewrites the references.
    // Nothing is compared in such a run.
    if (qEnvironmentVariableIsSet("PELARIN_UPDATE_GOLDEN")) {
      QDir().mkpath(QFileInfo(reference).path());
      QVERIFY(actual.save(reference));
      return;
    }
    QImage expected(reference);
    QVERIFY2(!expected.isNull(), qPrintable(QStringLiteral("no reference picture ") + reference));
    expected = expected.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(actual.size(), expected.size());
    const double share = differingShare(actual, expected);
    // Up to 0.3% may differ, which is 3,000 pixels in a picture of 1,000,000. The message shows
    // the share as a percentage: 0.0045 reads 0.45%.
    if (share > 0.003) {
      actual.save(QDir(m_work.path()).filePath(name));
      QFAIL(qPrintable(QStringLiteral("%1: %2% of the pixels differ").arg(name).arg(share * 100, 0, 'f', 2)));
    }
  }
};
QTEST_MAIN(TestReportGolden)
#include "tst_reportgolden.moc"
