// The report engine's core: formats, expressions, the template file, layout.
#include "common/errorlog.h"
#include "report/core/reportexpr.h"
#include "report/core/reportlayout.h"
#include "report/core/reportpaint.h"
#include "report/core/reportxml.h"
#include "core/testdb.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

using namespace Report;

namespace {

// Position and size are in millimetres, measured from the top left of the band that holds the
// object. Every property not set here keeps its default, which the cases then change one by one.
ReportObject text(const QString &name, double x, double y, double w, double h, const QString &content) {
  ReportObject o;
  o.kind = ObjectKind::Text;
  o.name = name;
  o.x = x;
  o.y = y;
  o.w = w;
  o.h = h;
  o.text = content;
  return o;
}

Band band(BandType type, const QString &name, double height, QVector<ReportObject> objects = {}) {
  Band b;
  b.type = type;
  b.name = name;
  b.height = height;
  b.objects = std::move(objects);
  return b;
}

// A list on A4 portrait (277 mm of content height): page header 10, column
// header 8, rows of 10, page footer 10.
ReportTemplate listTemplate() {
  // Several cases reach into this template by index: band 0 is the page header, 1 the column
  // header, 2 the rows and 3 the page footer. Inserting a band or an object earlier in the list
  // would silently redirect those edits.
  ReportTemplate t;
  // Latin is set because the default style is Persian, which would turn the digits of the expected
  // texts into Persian ones.
  t.digits = DigitStyle::Latin;
  t.page = PageSetup{210, 297, 10, 10, 10, 10};
  t.bands << band(BandType::PageHeader, QStringLiteral("PageHeader1"), 10,
                  {text(QStringLiteral("HeaderText"), 0, 0, 190, 10, QStringLiteral("فهرست"))});
  t.bands << band(BandType::ColumnHeader, QStringLiteral("ColumnHeader1"), 8,
                  {text(QStringLiteral("ColTitle"), 0, 0, 190, 8, QStringLiteral("نام"))});
  Band master = band(BandType::MasterData, QStringLiteral("MasterData1"), 10,
                     {text(QStringLiteral("RowNo"), 170, 0, 20, 10, QStringLiteral("[Line#]")),
                      text(QStringLiteral("RowName"), 0, 0, 170, 10, QStringLiteral("[Items.\"Name\"]"))});
  // The rows band prints once for each row of the dataset with this name, so it must match the
  // name used in itemsData.
  master.dataset = QStringLiteral("Items");
  t.bands << master;
  t.bands << band(BandType::PageFooter, QStringLiteral("PageFooter1"), 10,
                  {text(QStringLiteral("PageNo"), 0, 0, 190, 10, QStringLiteral("صفحه [Page#] از [TotalPages#]"))});
  return t;
}

// Rows are numbered from 1 and row i has the amount i * 1000, so a sum is easy to check: 24 rows
// give 1000 * (24 * 25 / 2) = 300,000.
ReportData itemsData(int rows) {
  ReportDataset items(QStringLiteral("Items"), {QStringLiteral("Name"), QStringLiteral("Amount")});
  for (int i = 1; i <= rows; ++i)
    items.appendRow({QStringLiteral("کالا %1").arg(i), qint64(i) * 1000});
  ReportData data;
  data.addDataset(items);
  return data;
}

// The layout puts isolating marks around inserted values. They are invisible but would make a
// comparison with plain text fail, so they are removed first.
QString plain(QString s) {
  s.remove(kIsolateStart);
  s.remove(kIsolateEnd);
  return s;
}

// Returns the texts printed by the object of this name on one page, in the order in which textsOf
// lists them. Pages count from 0.
QStringList texts(const LaidReport &r, const QString &name, int page) {
  QStringList out;
  for (const Primitive *p : r.textsOf(name, page))
    out << plain(p->text);
  return out;
}

} // namespace

class TestReportEngine : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    // The current folder belongs to the whole process, and every file this class writes by a
    // relative name lands in the temporary folder.
    QDir::setCurrent(m_dir.path()); // Error.log goes here
    // Fonts come first because wrapping, row heights and the shrinking of amounts all depend on
    // the metrics of the installed fonts.
    installReportFonts(sourcePath(QStringLiteral("resources/fonts")));
  }

  void formats_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "#,##0" << "0";
    QTest::newRow("small") << qint64(999) << "#,##0" << "999";
    QTest::newRow("thousand") << qint64(1000) << "#,##0" << "1,000";
    QTest::newRow("15 digits") << qint64(999999999999999) << "#,##0" << "999,999,999,999,999";
    QTest::newRow("negative") << qint64(-1234567) << "#,##0" << "-1,234,567";
    // This value has 19 digits, more than a double holds exactly, so the formatter must stay with
    // integers all the way.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "#,##0" << "9,223,372,036,854,775,807";
    // The smallest qint64 has no positive counterpart in the type, so turning the sign first and
    // formatting afterwards would overflow.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "#,##0"
                              << "-9,223,372,036,854,775,808";
    QTest::newRow("plain") << qint64(1234567) << "0" << "1234567";
    QTest::newRow("no format") << qint64(-42) << "" << "-42";
    // The value is a whole number and is not scaled: the decimals asked for are filled with zeros.
    QTest::newRow("decimals") << qint64(1234) << "#,##0.00" << "1,234.00";
    QTest::newRow("leading zeros") << qint64(7) << "000" << "007";
  }
  void formats() {
    QFETCH(qint64, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(formatInteger(value, format), expected);
  }

  void expressions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field") << "نام: [H.\"Name\"]" << "" << "نام: آقای رضایی";
    QTest::newRow("field without quotes") << "[H.Name]" << "" << "آقای رضایی";
    QTest::newRow("money grouped") << "[H.\"Amount\"]" << "#,##0" << "123,456,789,012,345";
    QTest::newRow("null is empty") << "<[H.\"Empty\"]>" << "#,##0" << "<>";
    QTest::newRow("unknown field") << "<[H.\"Nope\"]>" << "" << "<>";
    QTest::newRow("unknown dataset") << "<[X.\"Name\"]>" << "" << "<>";
    QTest::newRow("unknown variable") << "<[Nope]>" << "" << "<>";
    // The value of a variable is inserted as it is and not evaluated again, so the bracketed field
    // inside this address prints literally.
    QTest::newRow("variable verbatim") << "[Addr]" << "#,##0" << "خیابان 'بهار' [H.\"Name\"] \"12\"";
    // The variable holds text. Grouping applies to numbers only, so the leading zeros of a code
    // survive a money format.
    QTest::newRow("variable digits not formatted") << "[Code]" << "#,##0" << "0012345";
    QTest::newRow("template default") << "[Declared]" << "" << "پیش‌فرض";
    // Both the template and the data define this variable; the template's value is only used when
    // the data sets none.
    QTest::newRow("set beats default") << "[Overridden]" << "" << "داده";
    // The sum runs over all three rows, 3 * 100,000,000,000,000, whichever row is current.
    QTest::newRow("sum of lines") << "[SUM(L.\"Price\")]" << "#,##0" << "300,000,000,000,000";
    QTest::newRow("count rows") << "[COUNT(L)]" << "" << "3";
    // With a field name only rows with a value count, and just the second row has a note. COUNT(L)
    // above counts rows, hence 3.
    QTest::newRow("count non-null") << "[COUNT(L.\"Note\")]" << "" << "1";
    QTest::newRow("current row") << "[L.\"Price\"]" << "#,##0" << "100,000,000,000,000";
    QTest::newRow("line and page") << "[Line#]/[Page#]" << "" << "2/1";
    QTest::newRow("unclosed bracket") << "a [b" << "" << "a [b";
    // The first bracket has no end of its own before the second opens, so it stays literal text
    // and only the inner [Code] is evaluated.
    QTest::newRow("bracket then expression") << "[x [Code]" << "" << "[x 0012345";
    QTest::newRow("unknown function") << "<[MAX(L.\"Price\")]>" << "" << "<>";
  }
  void expressions() {
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    ReportDataset h(QStringLiteral("H"), {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Empty")});
    h.appendRow({QStringLiteral("آقای رضایی"), qint64(123456789012345), QVariant()});
    ReportDataset l(QStringLiteral("L"), {QStringLiteral("Price"), QStringLiteral("Note")});
    l.appendRow({qint64(100000000000000), QVariant()});
    l.appendRow({qint64(100000000000000), QStringLiteral("x")});
    l.appendRow({qint64(100000000000000), QVariant()});
    ReportData data;
    data.addDataset(h);
    data.addDataset(l);
    data.setVariable(QStringLiteral("Addr"), QStringLiteral("خیابان 'بهار' [H.\"Name\"] \"12\""));
    data.setVariable(QStringLiteral("Code"), QStringLiteral("0012345"));
    data.setVariable(QStringLiteral("Overridden"), QStringLiteral("داده"));
    ReportTemplate tpl;
    tpl.variables << VariableDecl{QStringLiteral("Declared"), QStringLiteral("پیش‌فرض")}
                  << VariableDecl{QStringLiteral("Overridden"), QStringLiteral("پیش‌فرض")};
    EvalContext c;
    c.data = &data;
    c.tpl = &tpl;
    c.line = 2;
    c.page = 1;
    // Row indexes start at 0, so this is the second row of L. H gets no entry, and its fields
    // still resolve to its only row.
    c.currentRow.insert(QStringLiteral("L"), 1);
    QCOMPARE(evaluateText(text, format, c), expected);
  }

  // The largest qint64 plus 1 does not fit. The sum prints empty, because a wrapped, negative
  // total on a report would look like a real figure.
  void sumOverflowPrintsNothing() {
    ReportDataset l(QStringLiteral("L"), {QStringLiteral("Price")});
    l.appendRow({std::numeric_limits<qint64>::max()});
    l.appendRow({qint64(1)});
    ReportData data;
    data.addDataset(l);
    EvalContext c;
    c.data = &data;
    QCOMPARE(evaluateText(QStringLiteral("[SUM(L.\"Price\")]"), QStringLiteral("#,##0"), c), QString());
  }

  // Only the inserted value gets the marks; the literal text around it stays bare. They keep a
  // number with a hyphen from being reordered by the right-to-left text beside it.
  void valuesAreIsolated() {
    ReportData data;
    data.setVariable(QStringLiteral("Phone"), QStringLiteral("021-88776655"));
    EvalContext c;
    c.data = &data;
    c.isolateValues = true;
    QCOMPARE(evaluateText(QStringLiteral("تلفن : [Phone]"), QString(), c),
             QStringLiteral("تلفن : ") + kIsolateStart + QStringLiteral("021-88776655") + kIsolateEnd);
  }

  // Sets properties of many kinds to unusual values, so that one lost in writing or reading makes
  // the two templates differ. A new template property needs a line here, or its loss goes
  // unnoticed.
  void roundTrip() {
    ReportTemplate t = listTemplate();
    // Quotes, "&" and angle brackets have a meaning in XML and must be escaped on writing and
    // restored on reading.
    t.title = QStringLiteral("فهرست \"کالا\" & <خدمات>");
    t.page = PageSetup{297, 210, 12.5, 10, 7.25, 9};
    t.variables << VariableDecl{QStringLiteral("cFullName"), QStringLiteral("شرکت 'نمونه'")};
    ReportObject &o = t.bands[1].objects[0];
    o.bold = true;
    o.italic = true;
    o.fill = QColor(QStringLiteral("#eeeeee"));
    // The alpha of 128 checks that transparency is stored along with the three colour parts.
    o.color = QColor(10, 20, 30, 128);
    o.frameSides = FrameLeft | FrameBottom;
    o.frameWidth = 0.35;
    o.hAlign = HAlign::Center;
    o.vAlign = VAlign::Top;
    o.rightToLeft = false;
    o.wordWrap = true;
    o.padding = 0.5;
    o.format = QStringLiteral("#,##0");
    o.visible = false;
    // The outer spaces and the line break must come back as written; a reader that trims element
    // text would lose them.
    o.text = QStringLiteral("  سطر اول\nسطر دوم  ");
    ReportObject picture;
    picture.kind = ObjectKind::Picture;
    picture.name = QStringLiteral("Picture1");
    picture.w = 30;
    picture.h = 20;
    picture.keepAspect = false;
    QImage image(8, 4, QImage::Format_ARGB32);
    image.fill(QColor(200, 10, 10));
    picture.picture = image;
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = QStringLiteral("Line1");
    // A line may run backwards, so a negative width is valid and has to be accepted by the reader.
    line.w = -20;
    line.h = 0;
    ReportObject rect;
    rect.kind = ObjectKind::Rect;
    rect.name = QStringLiteral("Rect1");
    rect.frameSides = FrameAll;
    t.bands[0].objects << picture << line << rect;
    t.bands[2].stretch = true;
    t.bands[2].keepTogether = true;
    t.bands[3].visible = false;

    const QByteArray xml = writeTemplate(t);
    ReportTemplate back;
    QString error;
    QVERIFY2(readTemplate(xml, &back, &error), qPrintable(error));
    QVERIFY(back == t);
    // Writing the template that was read gives the same bytes, so loading and saving an unchanged
    // file does not alter it.
    QCOMPARE(writeTemplate(back), xml);
  }

  void refusesBadFiles_data() {
    QTest::addColumn<QByteArray>("xml");
    // Many of the rows below are this valid file with a single change, which ties the refusal to
    // that change. A replace that matched nothing would leave the file valid, and its row would
    // fail.
    const QByteArray good = writeTemplate(listTemplate());
    QTest::newRow("empty") << QByteArray();
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 16);
    QTest::newRow("foreign xml") << QByteArray("<?xml version=\"1.0\"?><TfrxReport Version=\"6\"><TfrxReportPage/></TfrxReport>");
    QTest::newRow("truncated") << good.left(good.size() / 2);
    // Cut just before the closing root tag: every band is complete, but the document must still be
    // refused.
    QTest::newRow("missing end") << good.left(good.lastIndexOf("</PelarinReport>"));
    QTest::newRow("newer version") << QByteArray(good).replace("version=\"1\"", "version=\"9\"");
    // The entity would expand to only 40 characters, shorter than texts the default limits accept
    // elsewhere in this class, so it is not the text length that gets this file refused.
    QTest::newRow("entities")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                      "<PelarinReport version=\"1\"><Page width=\"210\" height=\"297\"/><Band type=\"Summary\" "
                      "name=\"S\" height=\"10\"><Text name=\"T\" x=\"0\" y=\"0\" w=\"1\" h=\"1\">&b;</Text></Band>"
                      "</PelarinReport>");
    // Qt's number parsing accepts "nan" as a double, and every range comparison with it is false,
    // so the reader needs a check that catches it explicitly.
    QTest::newRow("nan size") << QByteArray(good).replace("height=\"297\"", "height=\"nan\"");
    // This number is finite and parses well, but it is far beyond what the integer layout units
    // can hold.
    QTest::newRow("huge size") << QByteArray(good).replace("height=\"297\"", "height=\"1e300\"");
    // A left margin of 205 and a right margin of 10 need 215 mm on a page 210 mm wide, which
    // leaves no room for content.
    QTest::newRow("margins too wide") << QByteArray(good).replace("left=\"10\"", "left=\"205\"");
    QTest::newRow("unknown band") << QByteArray(good).replace("type=\"PageFooter\"", "type=\"Overlay\"");
    QTest::newRow("unknown element") << QByteArray(good).replace("<Text ", "<Script ").replace("</Text>", "</Script>");
    // The replace acts on each closing band tag, so every band of the file receives the picture.
    QTest::newRow("bad picture") << QByteArray(good).replace(
        "</Band>", "<Picture name=\"P\" x=\"0\" y=\"0\" w=\"1\" h=\"1\">bm90IGEgcGljdHVyZQ==</Picture></Band>");
    QTest::newRow("two roots") << good + "<PelarinReport version=\"1\"/>";
  }
  void refusesBadFiles() {
    QFETCH(QByteArray, xml);
    ReportTemplate t;
    QString error;
    QVERIFY(!readTemplate(xml, &t, &error));
    QVERIFY(!error.isEmpty());
    // A refused file must not leave a half-read template behind, since callers would print
    // whatever it holds.
    QVERIFY(t.isEmpty());
  }

  // The template holds 25 objects, 5 from the list and 20 added with texts of 100 characters. Each
  // block lowers one limit below what the file needs, and the last line reads the same file with
  // the default limits.
  void limits() {
    ReportTemplate t = listTemplate();
    for (int i = 0; i < 20; ++i)
      t.bands[2].objects << text(QStringLiteral("T%1").arg(i), 0, 0, 1, 1, QString(100, u'x'));
    const QByteArray xml = writeTemplate(t);
    ReportTemplate back;
    QString error;
    ReadLimits few;
    few.maxObjects = 10;
    QVERIFY(!readTemplate(xml, &back, &error, few));
    ReadLimits shortTexts;
    shortTexts.maxTextLength = 50;
    QVERIFY(!readTemplate(xml, &back, &error, shortTexts));
    ReadLimits small;
    // One byte less than the file has, which checks the exact edge of the size limit.
    small.maxBytes = xml.size() - 1;
    QVERIFY(!readTemplate(xml, &back, &error, small));
    QVERIFY(readTemplate(xml, &back, &error));
  }

  void loadingFiles() {
    const QString missing = m_dir.filePath(QStringLiteral("Missing.fr3"));
    // Starts filled on purpose: the empty template after the failed load shows that loading clears
    // the target.
    ReportTemplate t = listTemplate();
    QCOMPARE(loadTemplateFile(missing, &t), LoadResult::Missing);
    QVERIFY(t.isEmpty());
    // An empty template lays out to no pages at all, so a missing file ends in an empty report and
    // not in a crash.
    QCOMPARE(layoutReport(t, itemsData(5)).pageCount(), 0);

    const QString foreign = m_dir.filePath(QStringLiteral("Foreign.fr3"));
    QFile f(foreign);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"2023\"></TfrxReport>");
    f.close();
    // The old log is removed so that the text found below can only come from the load that
    // follows.
    QFile::remove(ErrorLog::path());
    QString error;
    QCOMPARE(loadTemplateFile(foreign, &t, &error), LoadResult::Invalid);
    QVERIFY(t.isEmpty());
    QFile log(ErrorLog::path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    QVERIFY2(logged.contains(QStringLiteral("Foreign.fr3")) && logged.contains(QStringLiteral("not a Pelarin")),
             qPrintable(logged));

    const QString good = m_dir.filePath(QStringLiteral("List.fr3"));
    QVERIFY(saveTemplateFile(good, listTemplate(), &error));
    QCOMPARE(loadTemplateFile(good, &t), LoadResult::Loaded);
    QVERIFY(t == listTemplate());
  }

  void flowsOverPages() {
    // 277 mm: 10 header + 10 footer + 8 column header leave 24 rows on a page.
    const LaidReport r = layoutReport(listTemplate(), itemsData(60));
    QCOMPARE(r.pageCount(), 3);
    // Runs on across the pages: [Line#] must continue from 24 to 25 at the page break and neither
    // restart nor skip a row.
    int next = 1;
    for (int page = 0; page < 3; ++page) {
      QCOMPARE(texts(r, QStringLiteral("ColTitle"), page), QStringList{QStringLiteral("نام")});
      QCOMPARE(texts(r, QStringLiteral("PageNo"), page),
               QStringList{QStringLiteral("صفحه %1 از 3").arg(page + 1)});
      const QStringList rows = texts(r, QStringLiteral("RowNo"), page);
      QCOMPARE(rows.size(), page < 2 ? 24 : 12);
      for (const QString &row : rows)
        QCOMPARE(row, QString::number(next++));
      // The footer sits on the bottom margin whatever the page holds.
      QCOMPARE(r.textsOf(QStringLiteral("PageNo"), page).first()->rect.bottom() + 1, toUnits(287));
    }
    // No row crosses into the footer.
    for (const Primitive *p : r.textsOf(QStringLiteral("RowName")))
      QVERIFY(p->rect.bottom() < toUnits(277));
  }

  void keepTogether() {
    ReportTemplate t = listTemplate();
    t.bands << band(BandType::Summary, QStringLiteral("Summary1"), 30,
                    {text(QStringLiteral("Total"), 0, 0, 190, 30, QStringLiteral("[SUM(Items.\"Amount\")]"))});
    t.bands.last().objects[0].format = QStringLiteral("#,##0");
    // 24 rows fill the first page exactly: the summary cannot follow on it.
    LaidReport loose = layoutReport(t, itemsData(24));
    QCOMPARE(loose.pageCount(), 2);
    QCOMPARE(texts(loose, QStringLiteral("RowNo"), 0).size(), 24);
    QCOMPARE(texts(loose, QStringLiteral("Total"), 1), QStringList{QStringLiteral("300,000")});
    QVERIFY(texts(loose, QStringLiteral("ColTitle"), 1).isEmpty()); // no data left: no column header

    // With this set the summary does not stand alone on a page: row 24 moves over with it. As the
    // second page then holds data again, its column header is printed too.
    t.bands.last().keepTogether = true;
    LaidReport kept = layoutReport(t, itemsData(24));
    QCOMPARE(kept.pageCount(), 2);
    QCOMPARE(texts(kept, QStringLiteral("RowNo"), 0).size(), 23);
    QCOMPARE(texts(kept, QStringLiteral("RowNo"), 1), QStringList{QStringLiteral("24")});
    QCOMPARE(texts(kept, QStringLiteral("ColTitle"), 1).size(), 1);
    QCOMPARE(texts(kept, QStringLiteral("Total"), 1).size(), 1);
  }

  void stretchAndVisibility() {
    ReportTemplate t = listTemplate();
    Band &master = t.bands[2];
    master.stretch = true;
    master.objects[1].wordWrap = true;
    // Narrowed from 170 to 30 mm so that the long name set below has to wrap.
    master.objects[1].w = 30;
    ReportObject hidden = text(QStringLiteral("Hidden"), 0, 0, 10, 10, QStringLiteral("x"));
    hidden.visible = false;
    master.objects << hidden;
    // A hidden band prints none of its objects, even those that are visible themselves.
    t.bands[0].visible = false; // no page header
    ReportData data = itemsData(2);
    data.dataset(QStringLiteral("Items"))
        ->setValue(0, QStringLiteral("Name"),
                   QStringLiteral("شرح بلند کالا که در یک سطر جا نمی‌شود و باید در چند سطر چاپ شود تا پایان"));
    const LaidReport r = layoutReport(t, data);
    QCOMPARE(r.pageCount(), 1);
    QVERIFY(r.textsOf(QStringLiteral("Hidden")).isEmpty());
    QVERIFY(r.textsOf(QStringLiteral("HeaderText")).isEmpty());
    const Primitive *longName = r.textsOf(QStringLiteral("RowName")).at(0);
    const Primitive *shortName = r.textsOf(QStringLiteral("RowName")).at(1);
    const Primitive *firstNo = r.textsOf(QStringLiteral("RowNo")).at(0);
    // More than two lines means the text needs more than the designed 10 mm, so the band has to
    // stretch.
    QVERIFY(longName->lines.size() > 2);
    QVERIFY(longName->rect.height() > toUnits(10));
    // The cell beside it grows to the same height; the next row starts below both.
    QCOMPARE(firstNo->rect.height(), longName->rect.height());
    QCOMPARE(shortName->rect.top(), longName->rect.bottom() + 1);
    // Stretching is decided for each row: the short name in the second row keeps the designed
    // height.
    QCOMPARE(shortName->rect.height(), toUnits(10));
    // Wrapped lines fit their box.
    for (const TextLine &line : longName->lines)
      QVERIFY(line.rect.bottom() <= longName->rect.bottom());
  }

  // Printed text: Persian yeh and kaf, one digit style, whatever was stored.
  void printedForms_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("latin");
    QTest::addColumn<QString>("printed");
    QTest::newRow("arabic letters") << QStringLiteral("علي كريمي") << false << QStringLiteral("علی کریمی");
    // One text mixes ASCII, Persian and Arabic-Indic digits, and all three come out in the one
    // chosen style.
    QTest::newRow("mixed digits") << QStringLiteral("کوچه 8، پلاک ۵، واحد ٣") << false << QStringLiteral("کوچه ۸، پلاک ۵، واحد ۳");
    QTest::newRow("to latin") << QStringLiteral("۱۴۰۳/05/٢٠") << true << QStringLiteral("1403/05/20");
    // Only the Arabic yeh and kaf are replaced. The similar letter at the end of this text is
    // another character and must stay.
    QTest::newRow("other letters stay") << QStringLiteral("ABC-12 گ ة ى") << true << QStringLiteral("ABC-12 گ ة ى");
  }
  void printedForms() {
    QFETCH(QString, stored);
    QFETCH(bool, latin);
    QFETCH(QString, printed);
    QCOMPARE(printedForm(stored, latin ? DigitStyle::Latin : DigitStyle::Persian), printed);
  }

  void digitStyleIsATemplateProperty() {
    ReportTemplate t = listTemplate();
    // The attribute is written only for a style other than the default, and the reader takes a
    // missing one as Persian. Changing the default would therefore change how files without it
    // print.
    QVERIFY(writeTemplate(t).contains("digits=\"latin\""));
    ReportTemplate back;
    QVERIFY(readTemplate(writeTemplate(t), &back, nullptr));
    QCOMPARE(back.digits, DigitStyle::Latin);
    t.digits = DigitStyle::Persian; // the default: nothing written, Persian read
    QVERIFY(!writeTemplate(t).contains("digits="));
    QVERIFY(readTemplate(writeTemplate(t), &back, nullptr));
    QCOMPARE(back.digits, DigitStyle::Persian);
    const LaidReport r = layoutReport(t, itemsData(3));
    // The style covers page numbers and stored values alike, although the data itself holds Latin
    // digits.
    QCOMPARE(texts(r, QStringLiteral("PageNo"), 0), QStringList{QStringLiteral("صفحه ۱ از ۱")});
    QCOMPARE(texts(r, QStringLiteral("RowName"), 0).at(2), QStringLiteral("کالا ۳"));
  }

  // A stored text too long for its cell wraps; its row grows, what lies below moves
  // down, a frame around both grows; an amount too wide is set smaller, whole.
  void storedTextsGrowAndAmountsShrink() {
    // All five objects share one band: Name and Beside form the first row at 0 mm, Below and
    // Amount the second at 6 mm, and Frame encloses both with 12 mm. Only Name is too long for its
    // box, so every other shift comes from its growth.
    ReportTemplate t;
    t.digits = DigitStyle::Latin;
    t.page = PageSetup{210, 297, 10, 10, 10, 10};
    ReportObject name = text(QStringLiteral("Name"), 0, 0, 40, 6, QStringLiteral("نام : [Items.\"Name\"]"));
    ReportObject beside = text(QStringLiteral("Beside"), 40, 0, 30, 6, QStringLiteral("کنار"));
    ReportObject below = text(QStringLiteral("Below"), 0, 6, 70, 6, QStringLiteral("زیر"));
    ReportObject amount = text(QStringLiteral("Amount"), 70, 6, 20, 6, QStringLiteral("[Items.\"Amount\"]"));
    amount.format = QStringLiteral("#,##0");
    ReportObject frame;
    frame.kind = ObjectKind::Rect;
    frame.name = QStringLiteral("Frame");
    frame.w = 90;
    frame.h = 12;
    frame.frameSides = FrameAll;
    Band title = band(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 14, {name, beside, below, amount, frame});
    t.bands << title;
    ReportData data;
    ReportDataset items(QStringLiteral("Items"), {QStringLiteral("Name"), QStringLiteral("Amount")});
    items.appendRow({QStringLiteral("شرکت بازرگانی و خدمات فنی مهندسی پیشداد صنعت آرمان تجارت پارس"), qint64(12345678901234)});
    data.addDataset(items);
    const LaidReport r = layoutReport(t, data);
    const Primitive *n = r.textsOf(QStringLiteral("Name")).first();
    const Primitive *b = r.textsOf(QStringLiteral("Beside")).first();
    const Primitive *l = r.textsOf(QStringLiteral("Below")).first();
    const Primitive *a = r.textsOf(QStringLiteral("Amount")).first();
    QVERIFY(n->lines.size() >= 3);
    // The extra height of the first row in layout units. The frame must grow by exactly this
    // amount.
    const int grown = n->rect.height() - toUnits(6);
    QVERIFY(grown > 0);
    QCOMPARE(b->rect.height(), n->rect.height()); // the row stays even
    QCOMPARE(l->rect.top(), n->rect.bottom() + 1);
    // Amount stands to the right of Name and not beneath it, but it moves down as well, so that
    // the second row stays in line.
    QCOMPARE(a->rect.top(), l->rect.top());
    const Primitive *box = nullptr;
    // The frame has no text, so textsOf would not find it and the page's items are searched by
    // name.
    for (const Primitive &p : r.pages.at(0).items)
      if (p.objectName == QLatin1String("Frame"))
        box = &p;
    QVERIFY(box);
    QCOMPARE(box->rect.height(), toUnits(12) + grown);
    QCOMPARE(plain(a->text), QStringLiteral("12,345,678,901,234"));
    // No wrapped lines: an amount broken over two lines could be read as two numbers, so it stays
    // on one line in a smaller font.
    QVERIFY(a->lines.isEmpty());
    // The limit is 9 points turned into millimetres, 9 * 25.4 / 72 = 3.175, and then into layout
    // units.
    QVERIFY(a->font.pixelSize < toUnits(9 * 25.4 / 72));
    QVERIFY(QFontMetricsF(fontFor(a->font)).horizontalAdvance(a->text) <= a->singleLine.width());
  }

  // A roll is one page as long as its content.
  void rollGrowsWithItsRows() {
    ReportTemplate t = listTemplate();
    t.page = PageSetup{80, 100, 3, 3, 3, 3};
    t.page.roll = true;
    // Three rows need 3 + 10 + 8 + 30 + 10 + 3 = 64 mm, less than the 100 mm set in the template,
    // so that height acts as a minimum.
    QCOMPARE(layoutReport(t, itemsData(3)).pageSize.height(), toUnits(100));
    const LaidReport r = layoutReport(t, itemsData(40));
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(texts(r, QStringLiteral("RowNo"), 0).size(), 40);
    // With 40 rows the same sum is 434 mm, and everything still has to fit on the one page.
    QVERIFY(r.pageSize.height() >= toUnits(3 + 10 + 8 + 400 + 10 + 3));
    // Layout units are hundredths of a millimetre, hence the division by 100. The half millimetre
    // allows for rounding in the printer's page size.
    QVERIFY(qAbs(pageLayoutOf(r).pageSize().size(QPageSize::Millimeter).height() - r.pageSize.height() / 100.0) < 0.5);
  }

  // Pages laid out on demand match the pages laid out at once.
  void documentPagesOnDemand() {
    const ReportTemplate t = listTemplate();
    const ReportData data = itemsData(60);
    const LaidReport all = layoutReport(t, data);
    ReportDocument document(t, data);
    QVERIFY(!document.counted());
    // The index counts from 0, so this is the second page. It comes back as a report of its own,
    // in which it is page 0.
    const LaidReport second = document.pages(1);
    QCOMPARE(second.pageCount(), 1);
    QVERIFY(!document.counted()); // not every page was needed
    // The total is not known until all pages are laid out, so an ellipsis stands in its place.
    QCOMPARE(texts(second, QStringLiteral("PageNo"), 0), QStringList{QStringLiteral("صفحه 2 از …")});
    // Asking for the count settles the total. The pages fetched afterwards carry it, and only so
    // can their texts equal those of the full layout.
    QCOMPARE(document.pageCount(), all.pageCount());
    for (int i = 0; i < all.pageCount(); ++i)
      QCOMPARE(document.pages(i).pageTexts(0), all.pageTexts(i));
  }

  void paints() {
    const LaidReport r = layoutReport(listTemplate(), itemsData(30));
    const QImage page = renderPage(r, 0, 50);
    // Millimetres become pixels through inches: 210 / 25.4 * 50 is 413.4, rounded to 413, and the
    // height comes to 585.
    QCOMPARE(page.size(), QSize(qRound(210 / 25.4 * 50), qRound(297 / 25.4 * 50)));
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 128)
          ++dark;
    // The size alone would also fit a blank image; dark pixels show that something was drawn.
    QVERIFY(dark > 100);
    const QString pdf = m_dir.filePath(QStringLiteral("list.pdf"));
    QString error;
    QVERIFY2(writePdf(r, pdf, &error), qPrintable(error));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // 30 rows fill two pages, 24 and 6. The character after "Page" is part of each pattern so that
    // the "/Type /Pages" node of the PDF is not counted.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
    // A report without pages is refused, and the PDF written before under the same name must still
    // be there.
    QVERIFY(!writePdf(LaidReport(), pdf, &error)); // no page: nothing written over the file
    QVERIFY(QFile::exists(pdf));
  }

private:
  // One folder serves all cases and is deleted with the test object, so the cases need different
  // file names in it.
  QTemporaryDir m_dir;
};

// Fonts and images need a GUI application, so the variant without one cannot be used here.
QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
