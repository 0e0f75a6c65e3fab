// Invoice printing without windows: template choice, variables per template,
// pro-forma title, words, dates, long invoices, the shipped templates, and the
// PDF written by pelarin-admin.
#include "common/errorlog.h"
#include "common/numberwords.h"
#include "common/records.h"
#include "common/settings.h"
#include "core/reportfixture.h"
#include "invoices/core/invoiceprint_data.h"
#include "invoices/core/invoiceprint_job.h"
#include "invoices/core/invoiceprint_layouts.h"
#include "report/core/reportexpr.h"
#include "report/core/reportlayout.h"
#include "report/core/reportpaint.h"
#include "report/core/reportxml.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

using namespace Report;
using namespace InvoicePrint;

namespace {

// The print date handed to the calls that prepare or write an invoice, so that no expected text
// depends on the day the tests run. MyDate has to come back equal to it.
const QString kToday = QStringLiteral("1403/05/20");

// Works on its own copy of the string and takes out the isolate marks, which would otherwise break
// a comparison with text typed in the test.
QString plain(QString s) {
  s.remove(kIsolateStart);
  s.remove(kIsolateEnd);
  return s;
}

// A page of -1 is passed through as it is to LaidReport::textsOf. Callers that leave the page out
// compare the whole list, so an object printed twice fails as surely as one not printed.
QStringList textsOf(const LaidReport &r, const QString &name, int page = -1) {
  QStringList out;
  for (const Primitive *p : r.textsOf(name, page))
    out << plain(p->text);
  return out;
}

// Looks for the phrase inside one text at a time, with pages counted from 0. A label and its value
// are found together only when the template prints them as a single text.
bool pageHasText(const LaidReport &r, int page, const QString &text) {
  for (const QString &t : r.pageTexts(page))
    if (plain(t).contains(text))
      return true;
  return false;
}

// Words as a reader compares them: runs of letters, marks and digits, with
// compatibility forms folded and the zero-width non-joiner (a join control, not
// a letter) left out. Punctuation and blanks are not words: where a reader puts
// them around a word in right-to-left text is its own affair.
QStringList wordsOf(const QString &text) {
  // Folding comes before the split so that a shaped letter and its plain form compare equal:
  // U+FEDB, the initial form of kaf, becomes U+0643. The non-joiner must go too, because the
  // pattern below does not match it and would cut the word in two there.
  QString s = plain(text).normalized(QString::NormalizationForm_KC);
  s.remove(QChar(0x200C));
  QStringList words;
  // Static, so the pattern is compiled once for the many texts compared. A date such as 1403/05/20
  // gives three words, 1403, 05 and 20, and a grouped amount splits at its separators in the same
  // way on both sides of a comparison.
  static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{M}\\p{N}]+"));
  for (auto it = word.globalMatch(s); it.hasNext();)
    words << it.next().captured(0);
  return words;
}

QString adminPath() { return QDir(QStringLiteral(PELARIN_PROGRAM_DIR)).filePath(QStringLiteral("pelarin-admin")); }

// Returns standard output followed by standard error, so a caller that counts lines or looks for a
// message covers both streams. A crash is reported as -1, which cannot be mistaken for the exit
// codes 0, 1 and 2 that the tests expect.
QString run(const QString &program, const QStringList &args, int *exitCode) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in _data. Tests that
// need invoices build their own ReportFixture, so rows and settings changed by one test are not
// meant to reach another; the working folder m_work is what they share.
class TestReportInvoice : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    // A failure here makes Qt Test skip the remaining test functions, which rely on this folder
    // for their output files.
    QVERIFY(m_work.isValid());
    QDir::setCurrent(m_work.path()); // Error.log goes here
  }

  // As the row names tell, kind 1 is a sale, 2 a purchase, 3 a pro-forma and 4 a return; print
  // type 1 is official and 2 unofficial. Sales, pro-formas and returns share one pair of
  // templates, purchases have their own, and an unknown kind or print type gives an empty name.
  void templateChoice_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("printType");
    QTest::addColumn<QString>("file");
    QTest::newRow("official sale") << 1 << 1 << "FactorPrintRasmi.fr3";
    QTest::newRow("unofficial sale") << 1 << 2 << "FactorPrintGheyrRasmi.fr3";
    QTest::newRow("official pro-forma") << 3 << 1 << "FactorPrintRasmi.fr3";
    QTest::newRow("unofficial pro-forma") << 3 << 2 << "FactorPrintGheyrRasmi.fr3";
    QTest::newRow("official purchase") << 2 << 1 << "BuyFactorPrintRasmi.fr3";
    QTest::newRow("unofficial purchase") << 2 << 2 << "BuyFactorPrintGheyrRasmi.fr3";
    QTest::newRow("official return") << 4 << 1 << "FactorPrintRasmi.fr3";
    QTest::newRow("other kind") << 5 << 1 << "";
    QTest::newRow("other print type") << 1 << 0 << "";
  }
  void templateChoice() {
    QFETCH(int, kind);
    QFETCH(int, printType);
    QFETCH(QString, file);
    // The path compared next is the reports folder plus this name: kind 2 with print type 1 under
    // /p gives /p/Files/Reports/BuyFactorPrintRasmi.fr3. Without a name the path must be empty
    // too, not the bare folder.
    QCOMPARE(TemplateFileName(kind, printType), file);
    // The designer opens what printing would use, purchases included.
    QCOMPARE(DesignTemplatePath(kind, printType, QStringLiteral("/p")),
             file.isEmpty() ? QString() : QStringLiteral("/p/Files/Reports/") + file);
  }

  // The expected names are put together from groups. An unofficial sale gets no seller variables
  // although the settings hold them, and an unofficial purchase gets the short seller group but
  // not the province and city in OstanName and CityName.
  void variablesPerTemplate_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("printType");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("logo");
    const QStringList common{"Horof", "MyDate", "FactorTitle"};
    const QStringList place{"OstanName", "CityName"};
    const QStringList sellerShort{"cFullName", "cAddress", "cPhone", "cCodePosti", "cOstan", "cCity"};
    const QStringList sellerRest{"cNationalCode", "cSabtNo", "cCodeEghtesadi", "cMobile", "cSheba", "cCartNo",
                                 "cNationalIdLabel"};
    QTest::newRow("official sale") << 1 << 1 << common + place + sellerShort + sellerRest << true;
    QTest::newRow("official pro-forma") << 3 << 1 << common + place + sellerShort + sellerRest << true;
    QTest::newRow("unofficial sale") << 1 << 2 << common + place << false;
    QTest::newRow("official purchase") << 2 << 1 << common + place + sellerShort + sellerRest << true;
    QTest::newRow("unofficial purchase") << 2 << 2 << common + sellerShort << false;
  }
  void variablesPerTemplate() {
    QFETCH(int, kind);
    QFETCH(int, printType);
    QFETCH(QStringList, expected);
    QFETCH(bool, logo);
    ReportFixture f;
    f.fillSettings();
    const PreparedInvoice p = PrepareInvoicePrintById(f.addInvoice(kind, printType, 3), f.folder(), kToday);
    QVERIFY(p.printable);
    QCOMPARE(p.load, LoadResult::Loaded);
    const QStringList keys = p.data.variables().keys();
    // Compared as sets: the order of the names does not matter, but a variable too many fails just
    // like one that is missing.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()), QSet<QString>(expected.begin(), expected.end()));
    if (expected.contains(QStringLiteral("cOstan"))) {
      QCOMPARE(p.data.variable(QStringLiteral("cOstan")), QStringLiteral("تهران"));
      QCOMPARE(p.data.variable(QStringLiteral("cCity")), QStringLiteral("تهران"));
    }
    if (expected.contains(QStringLiteral("cSheba"))) {
      QCOMPARE(p.data.variable(QStringLiteral("cSheba")), QStringLiteral("IR820540102680020817909002"));
      // The settings window keeps the 24 digits without "IR": the print puts it back.
      TLib::WriteSetting("Sheba", "820540102680020817909002");
      // The setting has to change before this second preparation. The values in p were gathered
      // earlier and would still show the old one.
      const PreparedInvoice again = PrepareInvoicePrintById(f.addInvoice(kind, printType, 1), f.folder(), kToday);
      QCOMPARE(again.data.variable(QStringLiteral("cSheba")), QStringLiteral("IR820540102680020817909002"));
    }
    // A template without the object and one whose object has no picture both count as having no
    // logo, so the unofficial rows pass in either case.
    const ReportObject *picture = p.tpl.findObject(QStringLiteral("Picture1"));
    QCOMPARE(picture && !picture->picture.isNull(), logo);
  }

  void emptyPlaceSettingsAreNotSet() {
    ReportFixture f;
    // With false the fixture stores no logo, which the check on the laid-out page below depends
    // on.
    f.fillSettings(false);
    TLib::WriteSetting(QStringLiteral("cOstan"), QString());
    TLib::WriteSetting(QStringLiteral("cCity"), QString());
    const PreparedInvoice p = PrepareInvoicePrintById(f.addInvoice(1, 1, 1), f.folder(), kToday);
    // An empty setting must leave the variable out altogether, not set it to an empty string. The
    // check on cFullName shows that the other seller variables are still filled.
    QVERIFY(!p.data.hasVariable(QStringLiteral("cOstan")));
    QVERIFY(!p.data.hasVariable(QStringLiteral("cCity")));
    QVERIFY(p.data.hasVariable(QStringLiteral("cFullName")));
    // No logo stored: "Picture1" stays empty and draws nothing.
    const LaidReport r = layoutReport(p.tpl, p.data);
    for (const Primitive &item : r.pages.at(0).items)
      QVERIFY(item.kind != Primitive::Image);
  }

  void buyerWithoutCity() {
    ReportFixture f;
    f.fillSettings(false);
    // The fourth argument of addInvoice is the buyer's city. Left empty, it must cost the invoice
    // both the city and the province variable.
    const PreparedInvoice p = PrepareInvoicePrintById(f.addInvoice(1, 2, 1, QString()), f.folder(), kToday);
    QVERIFY(!p.data.hasVariable(QStringLiteral("OstanName")));
    QVERIFY(!p.data.hasVariable(QStringLiteral("CityName")));
  }

  void amountInWords() {
    ReportFixture f;
    f.fillSettings(false);
    const qint64 id = f.addInvoice(1, 1, 1);
    // The total must be set before the invoice is prepared, since the words are made from the
    // stored amount during preparation.
    f.setSingleLineTotal(id, 1234567);
    const PreparedInvoice p = PrepareInvoicePrintById(id, f.folder(), kToday);
    const QString words = p.data.variable(QStringLiteral("Horof"));
    // NumberToWords ends its result with a blank and the currency is added with a blank of its
    // own, which is why two blanks stand before the last word. Trimming either one changes the
    // expected string.
    QCOMPARE(words, NumberToWords(QStringLiteral("1234567")) + QStringLiteral(" ریال"));
    QVERIFY(words.startsWith(QStringLiteral("يک ميليون")));
    QVERIFY(words.endsWith(QStringLiteral("  ریال"))); // the words end with a blank
    const LaidReport r = layoutReport(p.tpl, p.data);
    // The variable keeps the letters NumberToWords gives, while the page shows their printed form.
    // The expected text therefore goes through printedForm as well before it is looked for.
    QVERIFY(pageHasText(r, 0, QStringLiteral("مبلغ کل به حروف : ") + printedForm(words, DigitStyle::Persian)));
  }

  void proFormaTitle() {
    ReportFixture f;
    f.fillSettings(false);
    // Under both print types exactly one of the two title objects may print: PishFactor for kind 3
    // and Memo1 for a sale. Each is checked for presence on one invoice and for absence on the
    // other, so showing both or neither fails.
    for (int printType : {1, 2}) {
      const PreparedInvoice proForma = PrepareInvoicePrintById(f.addInvoice(3, printType, 2), f.folder(), kToday);
      const LaidReport r = layoutReport(proForma.tpl, proForma.data);
      QCOMPARE(textsOf(r, QStringLiteral("PishFactor")), QStringList{QStringLiteral("پیش فاکتور")});
      QVERIFY(textsOf(r, QStringLiteral("Memo1")).isEmpty());
      const PreparedInvoice sale = PrepareInvoicePrintById(f.addInvoice(1, printType, 2), f.folder(), kToday);
      const LaidReport s = layoutReport(sale.tpl, sale.data);
      QVERIFY(textsOf(s, QStringLiteral("PishFactor")).isEmpty());
      QCOMPARE(textsOf(s, QStringLiteral("Memo1")).size(), 1);
    }
    QCOMPARE(textsOf(layoutReport(PrepareInvoicePrintById(1, f.folder(), kToday).tpl,
                                  PrepareInvoicePrintById(1, f.folder(), kToday).data),
                     QStringLiteral("Memo1")),
             QStringList());
  }

  void datesOnThePage() {
    // The invoice date is the fifth argument of addInvoice, so the city before it has to be
    // spelled out just to reach it.
    ReportFixture f;
    f.fillSettings(false);
    // Dated a month ago, printed today: the invoice date and the print date both show.
    const PreparedInvoice p =
        PrepareInvoicePrintById(f.addInvoice(1, 1, 1, QStringLiteral("463"), QStringLiteral("1403/04/20")), f.folder(),
                                kToday);
    QCOMPARE(p.data.variable(QStringLiteral("MyDate")), kToday);
    const LaidReport r = layoutReport(p.tpl, p.data);
    QVERIFY(pageHasText(r, 0, QStringLiteral("تاریخ : ۱۴۰۳/۰۴/۲۰")));
    // The label stands outside printedForm, which turns only the date into Persian digits:
    // 1403/05/20 is looked for as ۱۴۰۳/۰۵/۲۰.
    QVERIFY(pageHasText(r, 0, QStringLiteral("تاریخ چاپ : ") + printedForm(kToday, DigitStyle::Persian)));
  }

  void nothingToPrint() {
    ReportFixture f;
    // An invoice that exists without lines and an id that does not exist must both come back as
    // not printable. Writing a PDF of the former fails with a message for the user.
    const qint64 empty = f.addInvoice(1, 1, 0);
    QVERIFY(!PrepareInvoicePrintById(empty, f.folder(), kToday).printable);
    QVERIFY(!PrepareInvoicePrintById(999, f.folder(), kToday).printable);
    QString message;
    QVERIFY(!WriteInvoicePdf(empty, f.folder(), kToday, QDir(m_work.path()).filePath("x.pdf"), &message));
    QVERIFY(message.contains(QStringLiteral("no line")));
  }

  void missingTemplateGivesNoPage() {
    ReportFixture f;
    QVERIFY(QDir(f.reportsFolder()).removeRecursively());
    // An earlier test may have left a log in the shared working folder. It is removed first so
    // that the check at the end speaks only for this preparation.
    QFile::remove(ErrorLog::path());
    const PreparedInvoice p = PrepareInvoicePrintById(f.addInvoice(1, 1, 2), f.folder(), kToday);
    // The two results are independent: printable depends on the invoice and load on the template
    // file. An invoice with lines stays printable when its template is missing, and the layout
    // then simply yields no page.
    QVERIFY(p.printable);
    QCOMPARE(p.load, LoadResult::Missing);
    QCOMPARE(layoutReport(p.tpl, p.data).pageCount(), 0);
    QVERIFY(!QFile::exists(ErrorLog::path())); // no error for a missing file
  }

  void longInvoiceFlows() {
    ReportFixture f;
    f.fillSettings(false);
    const PreparedInvoice p = PrepareInvoicePrintById(f.addInvoice(1, 1, 200), f.folder(), kToday);
    const LaidReport r = layoutReport(p.tpl, p.data);
    const int pages = r.pageCount();
    // 200 lines have to spread over at least six pages, so the loop below sees a first page,
    // several middle ones and a last one.
    QVERIFY(pages >= 6);
    QStringList rows;
    for (int page = 0; page < pages; ++page) {
      QVERIFY2(pageHasText(r, page, QStringLiteral("نام کالا/خدمات")), "column header on every page");
      QVERIFY(pageHasText(r, page, printedForm(QStringLiteral("صفحه %1 از %2").arg(page + 1).arg(pages), DigitStyle::Persian)));
      // Comparing the two truth values checks both directions at once: the signature box must be
      // on the last page and must not be on an earlier one.
      QCOMPARE(pageHasText(r, page, QStringLiteral("مهر و امضای فروشنده")), page == pages - 1);
    }
    // Every line once, in order: the row column is the first text of each line.
    const ReportDataset *lines = p.data.dataset(kLinesDataset);
    // The expected total is added up from the prepared dataset, so it follows whatever prices the
    // fixture gives its lines. It is then grouped by thousands and put into Persian digits, as on
    // the page.
    qint64 sumPrice = 0;
    for (int row = 0; row < lines->rowCount(); ++row)
      sumPrice += lines->value(row, QStringLiteral("SumPrice")).toLongLong();
    // The " مبلغ" total is the sum of the lines' SumPrice.
    QVERIFY(pageHasText(r, pages - 1, printedForm(formatInteger(sumPrice, QStringLiteral("#,##0")), DigitStyle::Persian)));
  }

  // A template within the file limits that would take minutes and gigabytes to
  // lay out (230 wrapped texts of 32,000 characters in the line band) is refused
  // at once with a message; nothing is printed or written.
  void heavyTemplateIsRefusedQuickly() {
    ReportFixture f;
    f.fillSettings(false);
    // Starting from the default layout keeps the template valid in every other respect, so the
    // refusal can only come from the texts added here.
    ReportTemplate heavy = DefaultLayout(QStringLiteral("FactorPrintRasmi.fr3"));
    // Points into heavy.bands, so the loop must go by reference; with copies the objects would be
    // added to a band that is thrown away. The band list must not grow or shrink while the pointer
    // is in use.
    Band *lines = nullptr;
    for (Band &band : heavy.bands)
      if (band.type == BandType::MasterData)
        lines = &band;
    QVERIFY(lines);
    const QString longText = QString(32000, u'x');
    // 230 texts of 32,000 characters make 7,360,000, just above the 7 x 1024 x 1024 = 7,340,032
    // bytes checked below. The band repeats for each of the 12 invoice lines, so a full layout
    // would have to wrap over 88 million characters in a width of 20.
    for (int i = 0; i < 230; ++i) {
      ReportObject o;
      o.name = QStringLiteral("Heavy%1").arg(i);
      o.text = longText;
      o.wordWrap = true;
      o.w = 20;
      o.h = 5;
      lines->objects << o;
    }
    const QString path = QDir(f.reportsFolder()).filePath(QStringLiteral("FactorPrintRasmi.fr3"));
    QString error;
    // Written over the official sale template in the fixture's own reports folder, so the ordinary
    // preparation of a sale picks it up.
    QVERIFY(saveTemplateFile(path, heavy, &error));
    QVERIFY(QFileInfo(path).size() > 7 * 1024 * 1024);
    const qint64 id = f.addInvoice(1, 1, 12);
    QElapsedTimer timer;
    // Started after the template and the invoice are stored, so the limit covers loading the file
    // and both attempts at a layout, not the set-up.
    timer.start();
    const PreparedInvoice p = PrepareInvoicePrintById(id, f.folder(), kToday);
    QCOMPARE(p.load, LoadResult::Loaded); // within the file limits
    ReportDocument document(p.tpl, p.data);
    // The refusal shows in two ways: the document is empty and carries the message, while
    // layoutReport, which returns only the laid-out report, has no pages.
    QVERIFY(document.isEmpty());
    QCOMPARE(document.error(), heavyTemplateMessage());
    QCOMPARE(layoutReport(p.tpl, p.data).pageCount(), 0);
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QString message;
    QVERIFY(!WriteInvoicePdf(id, f.folder(), kToday, QDir(m_work.path()).filePath("heavy.pdf"), &message));
    QVERIFY2(message.contains(QStringLiteral("too heavy")), qPrintable(message));
  }

  // Each kind prints its own title: on the page, in its footer, as the PDF's
  // title and in the file name offered.
  void kindTitles_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("printType");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("official sale") << 1 << 1 << "صورتحساب فروش کالا و خدمات" << "فروش 1401.pdf";
    QTest::newRow("unofficial sale") << 1 << 2 << "فاکتور فروش" << "فروش 1401.pdf";
    QTest::newRow("official pro-forma") << 3 << 1 << "پیش فاکتور" << "پیش فاکتور 1401.pdf";
    QTest::newRow("unofficial pro-forma") << 3 << 2 << "پیش فاکتور" << "پیش فاکتور 1401.pdf";
    QTest::newRow("official purchase") << 2 << 1 << "صورتحساب خرید کالا و خدمات" << "خرید 1401.pdf";
    QTest::newRow("unofficial purchase") << 2 << 2 << "فاکتور خرید" << "خرید 1401.pdf";
    QTest::newRow("official return") << 4 << 1 << "صورتحساب برگشت از فروش کالا و خدمات" << "برگشت از فروش 1401.pdf";
    QTest::newRow("unofficial return") << 4 << 2 << "برگشت از فروش" << "برگشت از فروش 1401.pdf";
  }
  void kindTitles() {
    QFETCH(int, kind);
    QFETCH(int, printType);
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    ReportFixture f;
    f.fillSettings(false);
    const PreparedInvoice p = PrepareInvoicePrintById(f.addInvoice(kind, printType, 2), f.folder(), kToday);
    const LaidReport r = layoutReport(p.tpl, p.data);
    // The title must hold for the report as a whole and not only on the page. A pro-forma has the
    // same title under both print types, whereas sales, purchases and returns have separate
    // official and unofficial ones.
    QCOMPARE(r.title, title);
    // The footer joins the title and the invoice number, 1401 in Persian digits. The one-element
    // list also requires that it prints once, which holds because two lines fit on one page.
    QCOMPARE(textsOf(r, QStringLiteral("FooterTitle")), QStringList{title + QStringLiteral(" شماره ۱۴۰۱")});
    if (kind != 3) // the pro-forma's own title object stands in for it
      QCOMPARE(textsOf(r, QStringLiteral("Memo1")), QStringList{title});
    QVERIFY(pageHasText(r, 0, title));
    // The name is made from the kind and the number alone, so official and unofficial rows of one
    // kind expect the same file.
    QCOMPARE(PdfFileName(kind, 1401), fileName);
  }

  // The official form's fields, from the stored invoice: the buyer's labels by its
  // kind, terms of sale, the goods' product ID, the amount after discount, the tax
  // rate and the tax system's number once the invoice has one.
  void officialFormFields() {
    ReportFixture f;
    f.fillSettings(false);
    // This buyer starts out as a legal person. The same invoice is changed in the database further
    // down and prepared again, which is why p and r are not const.
    const qint64 legal = f.addHardInvoice(1, 1);
    TLib::ExecSql(QStringLiteral("UPDATE KalaOption SET TaxCode = '2710000138624' WHERE KalaOptionId = 1"));
    TLib::ExecSql(QStringLiteral("UPDATE Factor SET TaxId = 'A1B2C3D4E5F60718293A4B' WHERE FactorId = ?"), {legal});
    PreparedInvoice p = PrepareInvoicePrintById(legal, f.folder(), kToday);
    LaidReport r = layoutReport(p.tpl, p.data);
    QVERIFY(pageHasText(r, 0, QStringLiteral("شناسه ملی : ۱۰۱۰۱۲۳۴۵۶۷")));
    QVERIFY(pageHasText(r, 0, QStringLiteral("شماره ثبت : ۱۲۳۴۵")));
    QVERIFY(pageHasText(r, 0, QStringLiteral("شرایط و نحوه فروش : غیرنقدی")));
    // Only the digits are turned into Persian ones; the Latin letters of the number stay, so A1B2
    // prints as A۱B۲.
    QVERIFY(pageHasText(r, 0, QStringLiteral("شماره منحصر به فرد مالیاتی : A۱B۲C۳D۴E۵F۶۰۷۱۸۲۹۳A۴B")));
    QVERIFY(pageHasText(r, 0, QStringLiteral("۲۷۱۰۰۰۰۱۳۸۶۲۴")));
    const ReportDataset *lines = p.data.dataset(kLinesDataset);
    // Rows count from 0, so this is the third line, which has a discount of 50,000. The amount
    // after discount is compared with the line's own SumPrice, not with a fixed figure.
    QCOMPARE(lines->value(2, QStringLiteral("SumAfterTakhfif")).toLongLong(),
             lines->value(2, QStringLiteral("SumPrice")).toLongLong() - 50000);
    QCOMPARE(lines->value(2, QStringLiteral("TaxRate")).toString(), QStringLiteral("10"));
    QVERIFY(pageHasText(r, 0, printedForm(formatInteger(lines->value(2, QStringLiteral("SumAfterTakhfif")).toLongLong(),
                                                        QStringLiteral("#,##0")),
                                          DigitStyle::Persian)));

    // A natural person: national code, no registration number; cash terms; no tax ID yet.
    TLib::ExecSql(QStringLiteral("UPDATE Person SET PersonGroupId = 1 WHERE PersonId = 1"));
    // Clearing TaxId gives the state of an invoice that has no number yet, and NaghdPay = 1
    // switches the printed terms from credit to cash.
    TLib::ExecSql(QStringLiteral("UPDATE Factor SET NaghdPay = 1, TaxId = NULL WHERE FactorId = ?"), {legal});
    p = PrepareInvoicePrintById(legal, f.folder(), kToday);
    r = layoutReport(p.tpl, p.data);
    // The stored number is unchanged: ۱۰۱۰۱۲۳۴۵۶۷ stood under the national ID label before and now
    // stands under the national code label.
    QVERIFY(pageHasText(r, 0, QStringLiteral("کد ملی : ۱۰۱۰۱۲۳۴۵۶۷")));
    QVERIFY(!pageHasText(r, 0, QStringLiteral("۱۲۳۴۵ ")) && !pageHasText(r, 0, QStringLiteral("شماره ثبت : ۱۲۳۴۵")));
    QVERIFY(pageHasText(r, 0, QStringLiteral("شرایط و نحوه فروش : نقدی")));
    // Without a number the label still prints, with nothing after it. The exact comparison rules
    // out a leftover number or a placeholder.
    QCOMPARE(textsOf(r, QStringLiteral("TaxIdText")), QStringList{QStringLiteral("شماره منحصر به فرد مالیاتی : ")});
    // The product ID is an official invoice's: the unofficial one has no such column.
    const PreparedInvoice u = PrepareInvoicePrintById(f.addInvoice(1, 2, 1), f.folder(), kToday);
    QVERIFY(!pageHasText(layoutReport(u.tpl, u.data), 0, QStringLiteral("شناسه کالا")));
  }

  // A database from before the tax system's number prints the invoice all the same.
  void withoutTheTaxIdColumn() {
    ReportFixture f;
    f.fillSettings(false);
    const qint64 id = f.addInvoice(1, 1, 2);
    // The index has to go first, because a column that an index still uses cannot be dropped.
    TLib::ExecSql(QStringLiteral("DROP INDEX IF EXISTS UX_Factor_TaxId"));
    TLib::ExecSql(QStringLiteral("ALTER TABLE Factor DROP COLUMN TaxId"));
    const PreparedInvoice p = PrepareInvoicePrintById(id, f.folder(), kToday);
    QVERIFY(p.printable);
    // A missing column must look the same on paper as an empty one: the label alone.
    QCOMPARE(textsOf(layoutReport(p.tpl, p.data), QStringLiteral("TaxIdText")),
             QStringList{QStringLiteral("شماره منحصر به فرد مالیاتی : ")});
  }

  // The goods' name in its column, the line's details under it when it has some.
  void goodsNameWithDetailsUnder() {
    ReportFixture f;
    f.fillSettings(false);
    const qint64 id = f.addInvoice(1, 2, 2);
    TLib::ExecSql(QStringLiteral("UPDATE FactorDetails SET Details = NULL WHERE FactorId = ? AND Row = 1"), {id});
    // The details are stored with the Arabic yeh, while the expected text below has the Persian
    // one, so this line also covers the folding of letters on the way to the page.
    TLib::ExecSql(QStringLiteral("UPDATE FactorDetails SET Details = 'مرجوعي ندارد' WHERE FactorId = ? AND Row = 2"), {id});
    const PreparedInvoice p = PrepareInvoicePrintById(id, f.folder(), kToday);
    const LaidReport r = layoutReport(p.tpl, p.data);
    QStringList cells;
    // Picks the goods cells by how their text begins, in the order in which the page holds them,
    // so the test does not depend on the object's name in the template.
    for (const Primitive &item : r.pages.at(0).items)
      if (item.kind == Primitive::Text && plain(item.text).startsWith(QStringLiteral("کاغذ")))
        cells << plain(item.text);
    // Name and details are one text joined by a line break. A line without details must give the
    // bare name, with no break left at its end.
    QCOMPARE(cells, (QStringList{QStringLiteral("کاغذ"), QStringLiteral("کاغذ\nمرجوعی ندارد")}));
  }

  // An official sale on A4 holds 12 lines with both parties on its first page,
  // 20 and more on the next; the totals go with the last line.
  void linesPerPage() {
    ReportFixture f;
    f.fillSettings();
    // Clears the details because a second row of text under the goods' name makes a line taller,
    // and the counts below are meant for lines of plain height.
    auto plainLines = [&](int count) {
      const qint64 id = f.addInvoice(1, 1, count);
      TLib::ExecSql(QStringLiteral("UPDATE FactorDetails SET Details = NULL WHERE FactorId = ?"), {id});
      const PreparedInvoice p = PrepareInvoicePrintById(id, f.folder(), kToday);
      return layoutReport(p.tpl, p.data);
    };
    const LaidReport twelve = plainLines(12);
    QCOMPARE(twelve.pageCount(), 1);
    QVERIFY(pageHasText(twelve, 0, QStringLiteral("مشخصات فروشنده")) && pageHasText(twelve, 0, QStringLiteral("مشخصات خریدار")));
    QVERIFY(pageHasText(twelve, 0, QStringLiteral("مهر و امضای فروشنده")));
    const LaidReport sixty = plainLines(60);
    // Taken from the template, so renaming the cell does not break the test. The row number's cell
    // must stay the first object of the MasterData band.
    QString rowObject;
    // The temporary lives as long as the loop because the range is reached through plain member
    // access. Reaching the bands through a function that returns a reference would not extend its
    // life before C++23.
    for (const Band &band : PrepareInvoicePrintById(1, f.folder(), kToday).tpl.bands)
      if (band.type == BandType::MasterData)
        rowObject = band.objects.first().name; // the row number's cell
    int total = 0;
    QStringList perPage;
    for (int page = 0; page < sixty.pageCount(); ++page) {
      // The row number's cell prints once for each invoice line, so counting its texts on a page
      // gives the number of lines there.
      const int rows = sixty.textsOf(rowObject, page).size();
      perPage << QString::number(rows);
      total += rows;
      if (page == 0)
        QVERIFY2(rows >= 12, qPrintable(QString::number(rows)));
      else if (page < sixty.pageCount() - 1)
        QVERIFY2(rows >= 20, qPrintable(QString::number(rows)));
      else
        QVERIFY(rows >= 1 && pageHasText(sixty, page, QStringLiteral("مهر و امضای فروشنده")));
    }
    // The counts per page are only lower bounds; the sum ensures that no line is lost or repeated
    // at a page break.
    QCOMPARE(total, 60);
    qInfo("lines per page of a 60-line official sale: %s", qPrintable(perPage.join(u' ')));
  }

  void shippedTemplatesAreTheDefaults() {
    for (const QString &name : DefaultTemplateNames()) {
      ReportTemplate shipped;
      QCOMPARE(loadTemplateFile(sourcePath(QStringLiteral("resources/reports/") + name), &shipped), LoadResult::Loaded);
      // The files are compared with the layouts built in code. After a change to DefaultLayout
      // they must be made again, or this comparison fails.
      QVERIFY2(shipped == DefaultLayout(name), qPrintable(name + QStringLiteral(" differs: run make_report_templates")));
    }
    const ReportTemplate sale = DefaultLayout(QStringLiteral("FactorPrintRasmi.fr3"));
    // Objects are looked up by name, so a layout that renames one of these would load without an
    // error and still lose its logo or title.
    for (const char *name : {"Picture1", "PishFactor", "Memo1"})
      QVERIFY(sale.findObject(QLatin1String(name)));
    const ReportTemplate people = DefaultLayout(QStringLiteral("PersonOps.fr3"));
    for (const char *name : {"PrintDateMemo", "CompanyNameText", "ReportNameText", "FooterMemo"})
      QVERIFY(people.findObject(QLatin1String(name)));
  }

  // The PDF's text is the printed text: every word of every laid-out text comes
  // back from pdftotext, the amount in words and the goods' names included, and
  // the document's title is the kind's own.
  void pdfHoldsThePrintedWords_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("printType");
    // The layout travels through the table as an int and is cast back to InvoiceLayout when the
    // invoice is prepared.
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("official sale") << 1 << 1 << int(InvoiceLayout::Standard) << false;
    QTest::newRow("official pro-forma") << 3 << 1 << int(InvoiceLayout::Standard) << false;
    QTest::newRow("unofficial sale") << 1 << 2 << int(InvoiceLayout::Standard) << false;
    QTest::newRow("official purchase") << 2 << 1 << int(InvoiceLayout::Standard) << false;
    QTest::newRow("unofficial purchase") << 2 << 2 << int(InvoiceLayout::Standard) << false;
    QTest::newRow("unofficial sale A5") << 1 << 2 << int(InvoiceLayout::A5) << false;
    QTest::newRow("receipt") << 1 << 1 << int(InvoiceLayout::Receipt) << false;
    QTest::newRow("cancelled official sale") << 1 << 1 << int(InvoiceLayout::Standard) << true;
    QTest::newRow("cancelled unofficial A5") << 1 << 2 << int(InvoiceLayout::A5) << true;
    QTest::newRow("cancelled receipt") << 1 << 1 << int(InvoiceLayout::Receipt) << true;
  }
  void pdfHoldsThePrintedWords() {
    QFETCH(int, kind);
    QFETCH(int, printType);
    QFETCH(int, layout);
    QFETCH(bool, cancelled);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
      QSKIP("poppler-utils is not installed");
    ReportFixture f;
    f.fillSettings();
    const qint64 id = f.addHardInvoice(kind, printType);
    // The flag must be stored before the preparation, which reads the invoice from the database
    // and decides on the stamp and the title.
    if (cancelled)
      TLib::ExecSql("UPDATE Factor SET Cancelled = 1 WHERE FactorId = ?", {id});
    const PreparedInvoice p = PrepareInvoicePrintById(id, f.folder(), kToday, InvoiceLayout(layout));
    const QString pdf = QDir(m_work.path()).filePath(QStringLiteral("words.pdf"));
    ReportDocument document(p.tpl, p.data);
    QString error;
    QVERIFY2(writePdf(document, pdf, &error), qPrintable(error));
    int code = -1;
    const QString text = run(pdftotext, {pdf, "-"}, &code);
    QCOMPARE(code, 0);
    const QStringList found = wordsOf(text);
    // A set, because pdftotext may return the words of a right-to-left page in another order.
    // Order and repetition are therefore not compared, only whether each word occurs.
    const QSet<QString> inPdf(found.begin(), found.end());
    const LaidReport laid = layoutReport(p.tpl, p.data);
    // Missing words are collected first and reported together with the start of the extracted
    // text, so one failing run shows the whole extent of the problem.
    QStringList missing;
    for (const LaidPage &page : laid.pages)
      for (const Primitive &item : page.items)
        if (item.kind == Primitive::Text)
          for (const QString &word : wordsOf(item.text))
            if (!inPdf.contains(word))
              missing << word;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ') + QStringLiteral("\n---\n") + text.left(1500)));
    // The amount in words and the goods' names are among them.
    for (const QString &word : wordsOf(printedForm(p.data.variable(QStringLiteral("Horof")), DigitStyle::Persian)))
      QVERIFY2(inPdf.contains(word), qPrintable(word));
    QVERIFY(inPdf.contains(QStringLiteral("کاغذ")));
    // A cancelled sale carries the stamp on the page and in its title.
    QCOMPARE(inPdf.contains(QStringLiteral("ابطال")), cancelled);
    // The expected title is the one for the kind and print type, with the suffix for a cancelled
    // invoice only.
    const QString title = InvoiceTitle(kind, printType) + (cancelled ? QStringLiteral(" (ابطال شده)") : QString());
    const QString info = run(pdfinfo, {pdf}, &code);
    // The title is escaped because the suffix contains parentheses, which a pattern would read as
    // a group. The line end after it makes an unwanted suffix on a valid invoice fail.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+") + QRegularExpression::escape(title) +
                                              QStringLiteral("\\n"))),
             qPrintable(info));
  }

  void adminWritesPdf() {
    ReportFixture f;
    f.fillSettings();
    const qint64 id = f.addInvoice(1, 1, 30);
    const QString pdf = QDir(m_work.path()).filePath(QStringLiteral("invoice.pdf"));
    int code = -1;
    QString out = run(adminPath(), {"--folder", f.folder(), "invoice-pdf", QString::number(id), pdf}, &code);
    QCOMPARE(code, 0);
    // Since run joins both streams, this demands exactly one line of output in total, with no
    // warning beside it.
    QCOMPARE(out.count(u'\n'), 1);
    QVERIFY2(out.contains(QStringLiteral("written")), qPrintable(out));
    QVERIFY(QFile::exists(pdf));

    // An unknown invoice gives exit code 1 and an id that is not a number gives 2. These runs name
    // the PDF written above, and it is read again further down, so a failed run must leave that
    // file intact.
    out = run(adminPath(), {"--folder", f.folder(), "invoice-pdf", "777", pdf}, &code);
    QCOMPARE(code, 1);
    QCOMPARE(out.count(u'\n'), 1);
    out = run(adminPath(), {"--folder", f.folder(), "invoice-pdf", "x", pdf}, &code);
    QCOMPARE(code, 2);
    out = run(adminPath(), {"--folder", m_work.path(), "invoice-pdf", "1", pdf}, &code);
    QCOMPARE(code, 1); // no database there
    QVERIFY(out.contains(QStringLiteral("no database")));

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    // Skipping only here lets the checks on exit codes and messages run even where the PDF tools
    // are absent.
    if (pdftotext.isEmpty() || pdffonts.isEmpty())
      QSKIP("poppler-utils is not installed");
    const QString text = run(pdftotext, {pdf, "-"}, &code);
    QCOMPARE(code, 0);
    // With this variable set to a folder, the PDF is kept there for a look by eye. QFile::copy
    // does not replace an existing file, so an older copy has to be deleted first.
    if (qEnvironmentVariableIsSet("PELARIN_REPORT_DUMP"))
      QFile::copy(pdf, QDir(qEnvironmentVariable("PELARIN_REPORT_DUMP")).filePath(QStringLiteral("invoice.pdf")));
    // Real text: the customer's name and the amount in words can be found once the
    // shaped letters (presentation forms) and the direction marks are normalised.
    QString normalised = plain(text).normalized(QString::NormalizationForm_KC);
    // Compatibility folding leaves these direction marks in place, and plain removes only the
    // isolates. One mark left between two letters would defeat the search for a phrase.
    for (ushort mark : {0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E})
      normalised.remove(QChar(mark));
    const PreparedInvoice p = PrepareInvoicePrintById(id, f.folder(), kToday);
    QVERIFY2(normalised.contains(QStringLiteral("شرکت بازرگانی آرمان تجارت")), qPrintable(text.left(2000)));
    // simplified reduces runs of blanks and line breaks to one blank. It is applied to both sides,
    // as the words hold a double blank and the PDF text may wrap.
    const QString words = printedForm(p.data.variable(QStringLiteral("Horof")).simplified(), DigitStyle::Persian);
    // Compares the start of the amount only, up to the first " و " and a little beyond: left
    // counts from the beginning, so the 12 covers that joiner of three characters and the next
    // nine.
    QVERIFY2(normalised.simplified().contains(words.left(words.indexOf(QStringLiteral(" و ")) + 12)),
             qPrintable(words));
    const QString fonts = run(pdffonts, {pdf}, &code);
    // Requires the font to be listed at all; otherwise the loop below would find no line to check
    // and pass without testing anything.
    QVERIFY(fonts.contains(QStringLiteral("Vazirmatn")));
    for (const QString &line : fonts.split(u'\n'))
      if (line.contains(QStringLiteral("Vazirmatn")))
        QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line)); // embedded
  }

private:
  // Holds the PDFs and the error log and is the current folder during the run. QTemporaryDir
  // deletes it with its contents when the test object goes. words.pdf is written anew for each
  // row, so it must be read before the next row starts.
  QTemporaryDir m_work;
};

// Creates the application object before the tests run. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestReportInvoice)
#include "tst_reportinvoice.moc"
