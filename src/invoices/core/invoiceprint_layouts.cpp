/*
 * Builds the default invoice and customer-list templates in code. DefaultLayout picks a layout by
 * file name; invoiceLayout serves all four invoices from two flags and customerListLayout the
 * fifth template. Both add bands from top to bottom to a Builder, which turns distances from the
 * right edge into coordinates and hands out object names. Texts hold bracketed placeholders, so
 * field and variable names must agree with the report's data. The cells of a row add up to the
 * printable width, so a widened column needs a narrower one beside it.
 */
#include "invoices/core/invoiceprint_layouts.h"

#include "invoices/core/invoiceprint_data.h"

namespace InvoicePrint {

using namespace Report;

namespace {

const QColor kHeadFill(0xE4, 0xE9, 0xF0);
const QColor kTitleFill(0xF4, 0xF6, 0xF9);
const QColor kFrame(0x33, 0x33, 0x33);
const QColor kMuted(0x55, 0x55, 0x55);

// Look of one text object, copied field by field in Builder::text. fill stays an invalid QColor
// until a caller sets it.
struct Style {
  double size = 8.5;
  bool bold = false;
  HAlign align = HAlign::Right;
  int frame = FrameNone;
  QColor fill;
  bool wrap = false;
  QString format;
  QColor color = QColor(Qt::black);
};

Style framed(double size = 8.5, HAlign align = HAlign::Right) {
  Style s;
  s.size = size;
  s.align = align;
  s.frame = FrameAll;
  return s;
}

Style heading() {
  Style s = framed(8.5, HAlign::Center);
  s.bold = true;
  s.fill = kHeadFill;
  s.wrap = true;
  return s;
}

Style money() {
  Style s = framed(8.5, HAlign::Center);
  s.format = QStringLiteral("#,##0");
  return s;
}

// Builds one template; names every object it adds.
class Builder {
public:
  // Both callers pass the width left between the 10 mm side margins of A4: 297 - 20 = 277 for
  // landscape, 210 - 20 = 190 for portrait. Every x is computed from this width.
  Builder(double width, double height, bool landscape) {
    tpl.page = landscape ? PageSetup{297, 210, 10, 10, 10, 10} : PageSetup{210, 297, 10, 10, 10, 10};
    m_width = width;
    Q_UNUSED(height);
  }

  // Appends a band and returns a reference into tpl.bands. A later append may move the elements,
  // so finish with one band, its height included, before asking for the next one.
  Band &band(BandType type, const QString &name, double height) {
    Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    tpl.bands.append(b);
    return tpl.bands.last();
  }

  // A text placed by its distance from the right edge of the printable width.
  ReportObject &text(Band &band, double fromRight, double y, double w, double h, const QString &content,
                     const Style &style = Style(), const QString &name = QString()) {
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name.isEmpty() ? nextName() : name;
    // Turns the right-based distance into a left-based x. With a width of 277, the first column,
    // 10 wide at 0, lands at 267, and a 62 wide box at 215 lands at 0, the left edge.
    o.x = m_width - fromRight - w;
    o.y = y;
    o.w = w;
    o.h = h;
    o.text = content;
    o.fontSize = style.size;
    o.bold = style.bold;
    o.hAlign = style.align;
    o.frameSides = style.frame;
    o.frameColor = kFrame;
    o.frameWidth = 0.25;
    o.fill = style.fill;
    o.wordWrap = style.wrap;
    o.format = style.format;
    o.color = style.color;
    band.objects.append(o);
    // This reference is into band.objects and has the same short life: set extras such as visible
    // or vAlign before adding another object to the band.
    return band.objects.last();
  }

  // Cells side by side from the right edge, each with its width.
  void row(Band &band, double y, double h, const QVector<QPair<double, QString>> &cells, const Style &style) {
    double right = 0;
    for (const auto &cell : cells) {
      text(band, right, y, cell.first, h, cell.second, style);
      right += cell.first;
    }
  }

  void rect(Band &band, double fromRight, double y, double w, double h) {
    ReportObject o;
    o.kind = ObjectKind::Rect;
    o.name = nextName(QStringLiteral("Shape"));
    o.x = m_width - fromRight - w;
    o.y = y;
    o.w = w;
    o.h = h;
    o.frameSides = FrameAll;
    o.frameColor = kFrame;
    o.frameWidth = 0.35;
    band.objects.append(o);
  }

  void picture(Band &band, const QString &name, double fromRight, double y, double w, double h) {
    ReportObject o;
    o.kind = ObjectKind::Picture;
    o.name = name;
    o.x = m_width - fromRight - w;
    o.y = y;
    o.w = w;
    o.h = h;
    band.objects.append(o);
  }

  ReportTemplate tpl;

private:
  double m_width = 0;
  int m_counter = 0;
  // One counter serves all prefixes, so a number is used once per template; objects with a name of
  // their own do not consume one. Own names must therefore avoid the TextN and ShapeN patterns.
  QString nextName(const QString &prefix = QStringLiteral("Text")) {
    return prefix + QString::number(++m_counter);
  }
};

QString h(const char *field) { return QStringLiteral("[frxDBDataset2.\"%1\"]").arg(QLatin1String(field)); }
// Placeholder for a field of the current line: l("Price") gives [frxDBDataset1."Price"]. That
// dataset name is also spelled out in the SUM totals and in customerListLayout, so a new name has
// to be entered there too.
QString l(const char *field) { return QStringLiteral("[frxDBDataset1.\"%1\"]").arg(QLatin1String(field)); }

enum class Party { Business, Customer };

// A party block: a title bar and two rows of particulars. The business's come
// from the seller variables, the customer's from the invoice header.
double partyBlock(Builder &b, Band &band, double y, const QString &title, Party party, bool full, bool place) {
  const double w = 277;
  Style bar = framed(9, HAlign::Center);
  bar.bold = true;
  bar.fill = kHeadFill;
  b.text(band, 0, y, w, 6, title, bar);
  const bool business = party == Party::Business;
  const QString name = business ? QStringLiteral("[cFullName]") : h("PersonFullName");
  // Full width either way: 95 + 45 + 50 + 50 + 37 = 277 with the registration numbers, 150 + 127 =
  // 277 without them.
  QVector<QPair<double, QString>> first{{full ? 95 : 150, QStringLiteral("نام شخص حقیقی / حقوقی : ") + name}};
  if (full) {
    first << qMakePair(45.0, QStringLiteral("شماره ثبت : ") + (business ? QStringLiteral("[cSabtNo]") : h("SabtNo")))
          << qMakePair(50.0, QStringLiteral("شناسه ملی : ") +
                                 (business ? QStringLiteral("[cNationalCode]") : h("NationalCode")))
          << qMakePair(50.0, QStringLiteral("کد اقتصادی : ") +
                                 (business ? QStringLiteral("[cCodeEghtesadi]") : h("CodeEghtesadi")))
          << qMakePair(37.0, QStringLiteral("همراه : ") + (business ? QStringLiteral("[cMobile]") : h("Mobile")));
  } else {
    first << qMakePair(127.0, QStringLiteral("تلفن : ") + (business ? QStringLiteral("[cPhone]") : h("Phone")));
  }
  b.row(band, y + 6, 6.5, first, framed());
  QVector<QPair<double, QString>> second;
  // The address takes what the other cells leave of 277: 227 beside the postal code alone, 147
  // with province and city, 90 when the phone cell of the full form is added too.
  double addressWidth = 277 - 50;
  if (place) {
    second << qMakePair(40.0, QStringLiteral("استان : ") + (business ? QStringLiteral("[cOstan]") : QStringLiteral("[OstanName]")))
           << qMakePair(40.0, QStringLiteral("شهر : ") + (business ? QStringLiteral("[cCity]") : QStringLiteral("[CityName]")));
    addressWidth -= 80;
  }
  if (full) {
    addressWidth -= 57;
  }
  // The postal code is cCodePosti among the variables but CodePosty in the invoice header, and
  // CodePosti in the customer list.
  second << qMakePair(addressWidth, QStringLiteral("نشانی : ") + (business ? QStringLiteral("[cAddress]") : h("Address")))
         << qMakePair(50.0, QStringLiteral("کد پستی : ") + (business ? QStringLiteral("[cCodePosti]") : h("CodePosty")));
  if (full)
    second << qMakePair(57.0, QStringLiteral("تلفن : ") + (business ? QStringLiteral("[cPhone]") : h("Phone")));
  b.row(band, y + 12.5, 6.5, second, framed());
  return y + 19;
}

// Filled by position in DefaultLayout as {sale, official}; swapping the members would silently
// exchange two templates.
struct InvoiceKind {
  bool sale;
  bool official;
};

// Lays out the bands in order: title, column header, lines, totals, summary, page footer. The
// title and summary bands start at height 0 and get their real height once their contents are
// placed, because optional blocks change it.
ReportTemplate invoiceLayout(InvoiceKind kind) {
  Builder b(277, 190, true);
  ReportTemplate &t = b.tpl;
  const QString saleTitle = kind.official ? QStringLiteral("صورتحساب فروش کالا و خدمات") : QStringLiteral("فاکتور فروش");
  const QString buyTitle = kind.official ? QStringLiteral("صورتحساب خرید کالا و خدمات") : QStringLiteral("فاکتور خرید");
  t.title = kind.sale ? saleTitle : buyTitle;
  for (const QString &name : InvoiceVariableNames())
    t.variables << VariableDecl{name, QString()};

  // Title: logo at the start, the title in the middle, number and dates at the end.
  Band &title = b.band(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 0);
  if (kind.official)
    b.picture(title, QStringLiteral("Picture1"), 0, 0, 32, 19);
  Style big;
  big.size = 15;
  big.bold = true;
  big.align = HAlign::Center;
  b.text(title, 70, 1, 137, 10, kind.sale ? saleTitle : buyTitle, big, QStringLiteral("Memo1"));
  // The pro-forma heading lies on the same rectangle as Memo1 and starts hidden. Whoever shows it
  // has to hide Memo1, or the two texts print over each other. Purchase layouts do not get it.
  if (kind.sale) {
    ReportObject &pish = b.text(title, 70, 1, 137, 10, QStringLiteral("پیش فاکتور"), big, QStringLiteral("PishFactor"));
    pish.visible = false;
  }
  Style sub;
  sub.size = 8;
  sub.align = HAlign::Center;
  sub.color = kMuted;
  b.text(title, 70, 11, 137, 6, QStringLiteral("[cFullName]"), sub);
  Style meta = framed(9);
  meta.fill = kTitleFill;
  b.text(title, 277 - 62, 0, 62, 6.5, QStringLiteral("شماره : ") + h("FactorNo"), meta);
  b.text(title, 277 - 62, 6.5, 62, 6.5, QStringLiteral("تاریخ : ") + h("FactorDate"), meta);
  Style printed = framed(8);
  printed.color = kMuted;
  b.text(title, 277 - 62, 13, 62, 6, QStringLiteral("تاریخ چاپ : [MyDate]"), printed);

  // The logo and the number boxes end at 19, so the blocks start after a gap of 2. Each block adds
  // 19 + 2: one block gives a title height of 42, two give 63. Only the unofficial sale has a
  // single block.
  double y = 21;
  const bool sellerFull = kind.official;
  // Only the unofficial purchase leaves out the other party's province and city, which gives its
  // address the full 227.
  const bool customerPlace = kind.sale || kind.official;
  if (kind.sale) {
    if (kind.official)
      y = partyBlock(b, title, y, QStringLiteral("مشخصات فروشنده"), Party::Business, sellerFull, true) + 2;
    y = partyBlock(b, title, y, QStringLiteral("مشخصات خریدار"), Party::Customer, kind.official, customerPlace) + 2;
  } else {
    // On a purchase the roles turn: the person on the invoice is the seller and the business is
    // the buyer, so the captions swap while the data sources stay.
    y = partyBlock(b, title, y, QStringLiteral("مشخصات فروشنده"), Party::Customer, kind.official, customerPlace) + 2;
    y = partyBlock(b, title, y, QStringLiteral("مشخصات خریدار"), Party::Business, kind.official, true) + 2;
  }
  title.height = y;

  // The line table; its header repeats on every page.
  QVector<QPair<double, QString>> heads;
  QVector<QPair<double, QString>> cells;
  QVector<bool> isMoney;
  const bool tax = kind.official;
  // Adds to the three lists together, so one index means the same column in the heading, the line
  // cells and the totals. Later code relies on positions 2 and 5; the optional tax column is index
  // 8, behind both.
  auto column = [&](double w, const QString &head, const QString &cell, bool moneyColumn) {
    heads << qMakePair(w, head);
    cells << qMakePair(w, cell);
    isMoney << moneyColumn;
  };
  column(10, QStringLiteral("ردیف"), l("Row"), false);
  column(22, QStringLiteral("کد کالا"), l("KalaOptionCode"), false);
  column(tax ? 71 : 99, QStringLiteral("نام کالا/خدمات"), l("Details"), false);
  column(16, QStringLiteral("تعداد"), l("Number"), true);
  column(18, QStringLiteral("واحد"), l("VahedName"), false);
  column(26, QStringLiteral("مبلغ واحد (ریال)"), l("Price"), true);
  column(28, QStringLiteral("مبلغ مجموع (ریال)"), l("SumPrice"), true);
  column(26, QStringLiteral("تخفیف (ریال)"), l("Takhfif"), true);
  if (tax)
    column(28, QStringLiteral("مالیات و عوارض (ریال)"), l("Tax"), true);
  column(32, QStringLiteral("مبلغ کل (ریال)"), l("TotalPrice"), true);

  Band &header = b.band(BandType::ColumnHeader, QStringLiteral("ColumnHeader1"), 10);
  b.row(header, 0, 10, heads, heading());

  Band &data = b.band(BandType::MasterData, QStringLiteral("MasterData1"), 7);
  data.dataset = kLinesDataset;
  data.stretch = true;
  double right = 0;
  for (int i = 0; i < cells.size(); ++i) {
    Style s = isMoney.at(i) ? money() : framed(8.5, HAlign::Center);
    if (i == 2) {
      s.align = HAlign::Right;
      s.wrap = true;
    }
    b.text(data, right, 0, cells.at(i).first, 7, cells.at(i).second, s);
    right += cells.at(i).first;
  }

  // Totals under their columns, kept with the last line.
  Band &totals = b.band(BandType::DataFooter, QStringLiteral("DataFooter1"), 8);
  totals.keepTogether = true;
  double labelWidth = 0;
  // The label covers the five columns before the unit price, 10 + 22 + 71 + 16 + 18 = 137 with tax
  // and 165 without. Quantities are therefore not totalled.
  for (int i = 0; i < 5; ++i)
    labelWidth += cells.at(i).first;
  Style totalLabel = heading();
  b.text(totals, 0, 0, labelWidth, 8, QStringLiteral("جمع کل"), totalLabel);
  right = labelWidth;
  for (int i = 5; i < cells.size(); ++i) {
    Style s = money();
    s.bold = true;
    s.fill = kTitleFill;
    QString content;
    // Takes the text between the first pair of quotes: [frxDBDataset1."SumPrice"] gives SumPrice,
    // from which the SUM expression is made.
    const QString field = cells.at(i).second.section(u'"', 1, 1);
    // A sum of unit prices would mean nothing, so that cell stays empty but is still framed and
    // filled to keep the row closed.
    if (field != QLatin1String("Price"))
      content = QStringLiteral("[SUM(frxDBDataset1.\"%1\")]").arg(field);
    b.text(totals, right, 0, cells.at(i).first, 8, content, s);
    right += cells.at(i).first;
  }

  // Words, note, payment line and signatures.
  Band &summary = b.band(BandType::Summary, QStringLiteral("Summary1"), 0);
  summary.keepTogether = true;
  Style words = framed(9);
  words.bold = true;
  b.text(summary, 0, 2, 277, 8, QStringLiteral("مبلغ کل به حروف : [Horof]"), words);
  Style note = framed(8.5);
  note.wrap = true;
  b.text(summary, 0, 10, 277, 8, QStringLiteral("توضیحات : ") + h("Cmnt"), note);
  // The note ends at 18. The payment line moves the signatures down by 8, and the band height
  // follows: 36 without it, 44 with it.
  double sy = 18;
  if (kind.sale && kind.official) {
    Style pay;
    pay.size = 8.5;
    pay.wrap = true;
    b.text(summary, 0, sy + 1, 277, 7,
           QStringLiteral("لطفا مبلغ فاکتور را به شماره شبای [cSheba] یا شماره کارت [cCartNo] به نام [cFullName] واریز نمایید."),
           pay);
    sy += 8;
  }
  Style sign = framed(9, HAlign::Center);
  sign.bold = true;
  ReportObject &seller = b.text(summary, 0, sy + 2, 137.5, 16, QStringLiteral("مهر و امضای فروشنده"), sign);
  seller.vAlign = VAlign::Top;
  ReportObject &buyer = b.text(summary, 139.5, sy + 2, 137.5, 16, QStringLiteral("مهر و امضای خریدار"), sign);
  buyer.vAlign = VAlign::Top;
  summary.height = sy + 18;

  Band &footer = b.band(BandType::PageFooter, QStringLiteral("PageFooter1"), 7);
  Style foot;
  foot.size = 8;
  foot.color = kMuted;
  foot.align = HAlign::Center;
  b.text(footer, 90, 1, 97, 6, QStringLiteral("صفحه [Page#] از [TotalPages#]"), foot);
  foot.align = HAlign::Right;
  b.text(footer, 0, 1, 90, 6, t.title + QStringLiteral(" شماره ") + h("FactorNo"), foot);
  foot.align = HAlign::Left;
  b.text(footer, 187, 1, 90, 6, QStringLiteral("تاریخ چاپ : [MyDate]"), foot);
  return t;
}

// Prints one band per customer on a portrait page. The report name, company name, footer note and
// print date carry fixed names instead of counted ones; keep those names when moving them.
ReportTemplate customerListLayout() {
  Builder b(190, 277, false);
  ReportTemplate &t = b.tpl;
  t.title = QStringLiteral("لیست مشتریان");
  Band &title = b.band(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 22);
  Style big;
  big.size = 15;
  big.bold = true;
  big.align = HAlign::Center;
  b.text(title, 0, 1, 190, 10, QStringLiteral("لیست مشتریان"), big, QStringLiteral("ReportNameText"));
  Style sub;
  sub.size = 10;
  sub.align = HAlign::Center;
  sub.color = kMuted;
  b.text(title, 0, 11, 190, 7, QString(), sub, QStringLiteral("CompanyNameText"));

  Band &data = b.band(BandType::MasterData, QStringLiteral("MasterData1"), 34);
  data.dataset = kLinesDataset;
  const QString d = QStringLiteral("[frxDBDataset1.\"%1\"]");
  auto f = [&](const char *field) { return d.arg(QLatin1String(field)); };
  Style no = heading();
  b.text(data, 0, 0, 12, 6.5, QStringLiteral("[Line#]"), no);
  Style head = framed(8.5);
  head.fill = kTitleFill;
  head.bold = true;
  double right = 12;
  for (const auto &cell : QVector<QPair<double, QString>>{
           {30, QStringLiteral("ش مشتری : ") + f("PersonId")},
           {64, QStringLiteral("نام : ") + f("PersonFullName")},
           {30, QStringLiteral("نوع مشتری : ") + f("PersonGroupName")},
           {30, QStringLiteral("نوع فاکتور : ") + f("RasmiOrNotStr")},
           {24, QStringLiteral("وضعیت : ") + f("ActiveStr")}}) {
    b.text(data, right, 0, cell.first, 6.5, cell.second, head);
    right += cell.first;
  }
  Style plain;
  plain.size = 8.5;
  b.row(data, 7, 6, {{45, QStringLiteral("کد ملی : ") + f("NationalCode")},
                     {40, QStringLiteral("همراه : ") + f("Mobile")},
                     {40, QStringLiteral("ثابت: ") + f("Phone")},
                     {25, QStringLiteral("جنسیت : ") + f("SexStr")},
                     {40, QStringLiteral("کد پستی : ") + f("CodePosti")}},
        plain);
  b.row(data, 13, 6, {{45, QStringLiteral("استان : ") + f("OstanName")},
                      {40, QStringLiteral("شهر : ") + f("CityName")},
                      {105, QStringLiteral("ایمیل : ") + f("Email")}},
        plain);
  b.row(data, 19, 6, {{45, QStringLiteral("شماره ثبت : ") + f("SabtNo")},
                      {40, QStringLiteral("کد اقتصادی : ") + f("CodeEghtesadi")},
                      {105, QStringLiteral("آدرس : ") + f("Address")}},
        plain);
  b.row(data, 25, 6, {{190, QStringLiteral("توضیحات: ") + f("Cmnt")}}, plain);
  // The last row ends at 31, so the outline closes at 31.5; the band is 34 high, which leaves 2.5
  // between two customers.
  b.rect(data, 0, 0, 190, 31.5);

  Band &summary = b.band(BandType::Summary, QStringLiteral("Summary1"), 16);
  summary.keepTogether = true;
  Style total = framed(9);
  total.bold = true;
  total.fill = kTitleFill;
  b.text(summary, 0, 2, 60, 7, QStringLiteral("تعداد کل : [COUNT(frxDBDataset1)]"), total);
  Style footerNote;
  footerNote.size = 9;
  footerNote.wrap = true;
  b.text(summary, 62, 2, 128, 12, QString(), footerNote, QStringLiteral("FooterMemo"));

  Band &footer = b.band(BandType::PageFooter, QStringLiteral("PageFooter1"), 7);
  Style foot;
  foot.size = 8;
  foot.color = kMuted;
  foot.align = HAlign::Right;
  b.text(footer, 0, 1, 80, 6, QStringLiteral("صفحه [Page#] از [TotalPages#]"), foot);
  foot.align = HAlign::Left;
  b.text(footer, 110, 1, 80, 6, QString(), foot, QStringLiteral("PrintDateMemo"));
  return t;
}

} // namespace

// Each name needs its own branch in DefaultLayout; a name without one would get the blank page.
QStringList DefaultTemplateNames() {
  return {QStringLiteral("FactorPrintRasmi.fr3"), QStringLiteral("FactorPrintGheyrRasmi.fr3"),
          QStringLiteral("BuyFactorPrintRasmi.fr3"), QStringLiteral("BuyFactorPrintGheyrRasmi.fr3"),
          QStringLiteral("PersonOps.fr3")};
}

QStringList InvoiceVariableNames() {
  return {QStringLiteral("cFullName"), QStringLiteral("cNationalCode"), QStringLiteral("cSabtNo"),
          QStringLiteral("cCodeEghtesadi"), QStringLiteral("cMobile"), QStringLiteral("cPhone"),
          QStringLiteral("cAddress"), QStringLiteral("cCodePosti"), QStringLiteral("cOstan"),
          QStringLiteral("cCity"), QStringLiteral("cSheba"), QStringLiteral("cCartNo"),
          QStringLiteral("Horof"), QStringLiteral("MyDate"), QStringLiteral("OstanName"),
          QStringLiteral("CityName")};
}

ReportTemplate DefaultLayout(const QString &fileName) {
  // Only the part after the last slash counts, so reports/PersonOps.fr3 and PersonOps.fr3 give the
  // same layout. The comparison is case-sensitive.
  const QString name = fileName.section(u'/', -1);
  if (name == QLatin1String("FactorPrintRasmi.fr3"))
    return invoiceLayout({true, true});
  if (name == QLatin1String("FactorPrintGheyrRasmi.fr3"))
    return invoiceLayout({true, false});
  if (name == QLatin1String("BuyFactorPrintRasmi.fr3"))
    return invoiceLayout({false, true});
  if (name == QLatin1String("BuyFactorPrintGheyrRasmi.fr3"))
    return invoiceLayout({false, false});
  if (name == QLatin1String("PersonOps.fr3"))
    return customerListLayout();
  // Unknown names get a template with a single title band, so there is a band to put objects in.
  ReportTemplate blank;
  Band title;
  title.type = BandType::ReportTitle;
  title.name = QStringLiteral("ReportTitle1");
  title.height = 20;
  blank.bands << title;
  return blank;
}

} // namespace InvoicePrint
