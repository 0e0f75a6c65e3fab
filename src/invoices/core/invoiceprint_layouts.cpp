/*
 * Builds the default print templates in code: sale and purchase invoices in official and
 * unofficial form, a half-sheet sale, a roll receipt and a customer list. DefaultLayout picks a
 * layout function by file name; that function creates a Builder, adds bands in order and fills
 * each with objects positioned from the right edge. No invoice data is read here: the texts hold
 * bracketed expressions naming a variable, a header field or a line field. Each band is finished
 * before the next one is opened, because the Builder hands out references into a list that is
 * still growing.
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

// The defaults give unframed, right-aligned black text, the common case for these right-to-left
// labels. fill starts as an invalid QColor, so a style names a background only once one is
// assigned.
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
  // The pattern groups thousands and keeps a lone zero visible: 1234567 gives 1,234,567 and 0
  // gives 0.
  s.format = QStringLiteral("#,##0");
  return s;
}

// Builds one template; names every object it adds.
class Builder {
public:
  Builder(double width, double height, bool landscape) {
    // The width passed in must match the page less its side margins, because every x is computed
    // from it: 297 - 10 - 10 = 277 for landscape, 210 - 10 - 10 = 190 for portrait. A layout on
    // other paper replaces tpl.page afterwards, which does not change m_width.
    tpl.page = landscape ? PageSetup{297, 210, 10, 10, 10, 10} : PageSetup{210, 297, 10, 10, 10, 10};
    m_width = width;
    Q_UNUSED(height);
  }

  Band &band(BandType type, const QString &name, double height) {
    Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    tpl.bands.append(b);
    // The reference points into tpl.bands, and the next band() call may move the elements. Finish
    // a band, its height included, before opening another.
    return tpl.bands.last();
  }

  // A text placed by its distance from the right edge of the printable width.
  ReportObject &text(Band &band, double fromRight, double y, double w, double h, const QString &content,
                     const Style &style = Style(), const QString &name = QString()) {
    ReportObject o;
    o.kind = ObjectKind::Text;
    // An explicit name lets other code find the object again; the rest get a running number, which
    // named objects do not use up.
    o.name = name.isEmpty() ? nextName() : name;
    // Turns the distance from the right into a left-based x. On a 277 wide page, fromRight 72 and
    // w 133 give x = 277 - 72 - 133 = 72, so the text is centred; fromRight 0 puts it flush right.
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
    // Returns the copy stored in the band, so callers can still change what Style does not cover,
    // such as visible or padding. They must do so at once: the next object added to the band may
    // move it.
    return band.objects.last();
  }

  // Cells side by side from the right edge, each with its width.
  void row(Band &band, double y, double h, const QVector<QPair<double, QString>> &cells, const Style &style) {
    // The first cell is the rightmost one, as the text is read. With widths 87 and 45 on a 132
    // wide page, the cells land at x = 45 and x = 0. The widths are not checked, so callers must
    // make them add up to the row they want.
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
  // Shared by the Text and Shape prefixes, so a number is not repeated within one template. Adding
  // an unnamed object early in a layout renumbers the unnamed ones after it.
  int m_counter = 0;
  QString nextName(const QString &prefix = QStringLiteral("Text")) {
    return prefix + QString::number(++m_counter);
  }
};

// An expression for a field of the invoice header: h("FactorNo") gives [frxDBDataset2."FactorNo"].
QString h(const char *field) { return QStringLiteral("[frxDBDataset2.\"%1\"]").arg(QLatin1String(field)); }
// The same for a field of the current line. lineTable later cuts the field name out from between
// the quotes, so the quoted form must stay.
QString l(const char *field) { return QStringLiteral("[frxDBDataset1.\"%1\"]").arg(QLatin1String(field)); }

enum class Party { Business, Customer };

// A party block: a title bar and two rows of particulars. The business's come
// from the seller variables, the customer's from the invoice header; the
// customer's identity labels follow its kind (natural person or legal entity).
double partyBlock(Builder &b, Band &band, double y, double w, const QString &title, Party party, bool full, bool place) {
  // full selects the long first row (registration, identity, economic code, mobile) and moves the
  // phone to the second row; place adds province and city. Both rows are built to fill w exactly,
  // whichever flags are set.
  Style bar = framed(8.5, HAlign::Center);
  bar.bold = true;
  bar.fill = kHeadFill;
  const double rowH = 5.5;
  b.text(band, 0, y, w, 5, title, bar);
  const bool business = party == Party::Business;
  // Chooses the source by party: a plain variable for the business, a header field for the
  // customer. Both names are passed because they can differ by more than the prefix, as cCodePosti
  // and CodePosty do.
  auto pick = [&](const char *variable, const char *field) {
    return business ? QStringLiteral("[%1]").arg(QLatin1String(variable)) : h(field);
  };
  const QString name = business ? QStringLiteral("[cFullName]") : h("PersonFullName");
  const QString idLabel = business ? QStringLiteral("[cNationalIdLabel]") : h("NationalIdLabel");
  // The label is written here for the business only; the customer's field is placed without one,
  // so its value has to bring its own.
  const QString sabt = business ? QStringLiteral("شماره ثبت : [cSabtNo]") : h("SabtNoText");
  QVector<QPair<double, QString>> first;
  if (full) {
    // The name takes what the four fixed cells leave: 45 + 50 + 50 + 37 = 182, so 277 leaves 95. A
    // width of 182 or less would leave the name no room.
    first << qMakePair(w - 182, QStringLiteral("نام شخص حقیقی / حقوقی : ") + name)
          << qMakePair(45.0, sabt)
          << qMakePair(50.0, idLabel + QStringLiteral(" : ") + pick("cNationalCode", "NationalCode"))
          << qMakePair(50.0, QStringLiteral("کد اقتصادی : ") + pick("cCodeEghtesadi", "CodeEghtesadi"))
          << qMakePair(37.0, QStringLiteral("همراه : ") + pick("cMobile", "Mobile"));
  } else {
    // The phone gets 40 percent of the width but at most 90: for 277, 110.8 is cut to 90 and the
    // name gets 187.
    const double phone = qMin(90.0, w * 0.4);
    first << qMakePair(w - phone, QStringLiteral("نام : ") + name)
          << qMakePair(phone, QStringLiteral("تلفن : ") + pick("cPhone", "Phone"));
  }
  b.row(band, y + 5, rowH, first, framed(8));
  QVector<QPair<double, QString>> second;
  // The address absorbs the remainder, so each optional cell added to the row must be subtracted
  // here too. With both flags on 277: 277 - 42 - 70 - 45 = 120, and 35 + 35 + 120 + 42 + 45 is 277
  // again.
  double addressWidth = w - 42;
  if (place) {
    second << qMakePair(35.0, QStringLiteral("استان : ") + (business ? QStringLiteral("[cOstan]") : QStringLiteral("[OstanName]")))
           << qMakePair(35.0, QStringLiteral("شهر : ") + (business ? QStringLiteral("[cCity]") : QStringLiteral("[CityName]")));
    addressWidth -= 70;
  }
  if (full)
    addressWidth -= 45;
  second << qMakePair(addressWidth, QStringLiteral("نشانی : ") + pick("cAddress", "Address"))
         << qMakePair(42.0, QStringLiteral("کد پستی : ") + pick("cCodePosti", "CodePosty"));
  if (full)
    second << qMakePair(45.0, QStringLiteral("تلفن : ") + pick("cPhone", "Phone"));
  b.row(band, y + 5 + rowH, rowH, second, framed(8));
  // The bottom edge of the block, 16 below its top (5 for the bar, two rows of 5.5), from which
  // the caller places the next block.
  return y + 5 + 2 * rowH;
}

// Columns are listed from right to left. When summed is set, cell must hold a single quoted field
// name, since the total's expression is derived from it; money selects the thousands format for
// the line cells.
struct Column {
  double width;
  QString head;
  QString cell;
  bool money;
  bool summed;
};

// The line table (its header repeats on every page), the totals under their
// columns kept with the last line, and the page footer with the kind's title.
void lineTable(Builder &b, double width, const QVector<Column> &columns, int labelColumns) {
  Band &header = b.band(BandType::ColumnHeader, QStringLiteral("ColumnHeader1"), 9);
  Style head = heading();
  head.size = 7.5;
  double right = 0;
  for (const Column &c : columns) {
    b.text(header, right, 0, c.width, 9, c.head, head);
    right += c.width;
  }
  Band &data = b.band(BandType::MasterData, QStringLiteral("MasterData1"), 6);
  data.dataset = kLinesDataset;
  // Needed for the goods cell, which wraps and holds a line break, so its text can outgrow the 6
  // of the band's height.
  data.stretch = true;
  right = 0;
  for (const Column &c : columns) {
    Style s = c.money ? money() : framed(8, HAlign::Center);
    s.size = 8;
    // The goods column is recognised by its field name, not by a flag. It alone is right-aligned
    // and wrapped, in a smaller font; renaming the field in goodsCell without changing this test
    // would lose that.
    if (c.cell.contains(QLatin1String("KalaOptionName"))) {
      s.align = HAlign::Right;
      s.wrap = true;
      s.size = 7.5;
    }
    ReportObject &cell = b.text(data, right, 0, c.width, 6, c.cell, s);
    cell.padding = 0.6;
    right += c.width;
  }
  Band &totals = b.band(BandType::DataFooter, QStringLiteral("DataFooter1"), 6.5);
  totals.keepTogether = true;
  // The first labelColumns columns merge into one label cell, and the totals start at its left
  // edge. The official table merges 8 + 17 + 20 + 53 + 12 + 13 = 123. A summed column inside that
  // range would get no total, and labelColumns must not exceed the number of columns.
  double labelWidth = 0;
  for (int i = 0; i < labelColumns; ++i)
    labelWidth += columns.at(i).width;
  b.text(totals, 0, 0, labelWidth, 6.5, QStringLiteral("جمع کل"), heading());
  right = labelWidth;
  for (int i = labelColumns; i < columns.size(); ++i) {
    Style s = money();
    s.bold = true;
    s.fill = kTitleFill;
    QString content;
    // Splitting [frxDBDataset1."Tax"] at the quotes gives Tax as part 1, hence
    // [SUM(frxDBDataset1."Tax")]. Columns that are not summed still get an empty framed cell,
    // which keeps the row unbroken.
    if (columns.at(i).summed)
      content = QStringLiteral("[SUM(frxDBDataset1.\"%1\")]").arg(columns.at(i).cell.section(u'"', 1, 1));
    b.text(totals, right, 0, columns.at(i).width, 6.5, content, s);
    right += columns.at(i).width;
  }
  Q_UNUSED(width);
}

void pageFooter(Builder &b, double width) {
  Band &footer = b.band(BandType::PageFooter, QStringLiteral("PageFooter1"), 6);
  Style foot;
  foot.size = 7.5;
  foot.color = kMuted;
  foot.align = HAlign::Center;
  // Two equal side cells around a centre of 60: 108.5 each on 277, 36 each on 132.
  const double side = (width - 60) / 2;
  b.text(footer, side, 0.5, 60, 5, QStringLiteral("صفحه [Page#] از [TotalPages#]"), foot);
  foot.align = HAlign::Right;
  b.text(footer, 0, 0.5, side, 5, QStringLiteral("[FactorTitle] شماره ") + h("FactorNo"), foot, QStringLiteral("FooterTitle"));
  foot.align = HAlign::Left;
  b.text(footer, side + 60, 0.5, side, 5, QStringLiteral("تاریخ چاپ : [MyDate]"), foot);
}

// Name and details share one cell on separate lines, so the style used with it needs wrap, and its
// band needs stretch.
QString goodsCell() { return l("KalaOptionName") + u'\n' + l("Details"); }

// Filled by position in DefaultLayout, sale first and official second; swapping the fields would
// silently swap the layouts.
struct InvoiceKind {
  bool sale;
  bool official;
};

ReportTemplate invoiceLayout(InvoiceKind kind) {
  const double W = 277;
  Builder b(W, 190, true);
  ReportTemplate &t = b.tpl;
  const QString saleTitle = kind.official ? QStringLiteral("صورتحساب فروش کالا و خدمات") : QStringLiteral("فاکتور فروش");
  const QString buyTitle = kind.official ? QStringLiteral("صورتحساب خرید کالا و خدمات") : QStringLiteral("فاکتور خرید");
  t.title = kind.sale ? saleTitle : buyTitle;
  // Declares the variables on the template so that the bracketed names used below are known to it;
  // each starts with an empty value.
  for (const QString &name : InvoiceVariableNames())
    t.variables << VariableDecl{name, QString()};

  // Title: logo at the start, the title in the middle, number and dates at the end.
  Band &title = b.band(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 0);
  if (kind.official)
    b.picture(title, QStringLiteral("Picture1"), 0, 0, 28, 16.5);
  Style big;
  big.size = 14;
  big.bold = true;
  big.align = HAlign::Center;
  b.text(title, 72, 0.5, 133, 9, kind.sale ? saleTitle : buyTitle, big, QStringLiteral("Memo1"));
  if (kind.sale) {
    // Lies on exactly the same rectangle as Memo1 and starts hidden, so the two titles do not
    // print over each other. Whoever shows it must hide Memo1.
    ReportObject &pish = b.text(title, 72, 0.5, 133, 9, QStringLiteral("پیش فاکتور"), big, QStringLiteral("PishFactor"));
    pish.visible = false;
  }
  Style sub;
  sub.size = 8;
  sub.align = HAlign::Center;
  sub.color = kMuted;
  b.text(title, 72, 10, 133, 6, QStringLiteral("[cFullName]"), sub);
  Style meta = framed(8.5);
  meta.fill = kTitleFill;
  // Equal to the 72 kept free at the right for the logo, so 72 + 133 + 72 fills 277. With
  // fromRight = W - 72 the boxes begin at x = 0, the left edge.
  const double metaW = 72;
  b.text(title, W - metaW, 0, metaW, 5.5, QStringLiteral("شماره : ") + h("FactorNo"), meta);
  b.text(title, W - metaW, 5.5, metaW, 5.5, QStringLiteral("تاریخ : ") + h("FactorDate"), meta);
  if (kind.official) {
    Style taxId = framed(7.5);
    b.text(title, W - metaW, 11, metaW, 5.5, QStringLiteral("شماره منحصر به فرد مالیاتی : ") + h("TaxId"), taxId,
           QStringLiteral("TaxIdText"));
  } else {
    Style printed = framed(7.5);
    printed.color = kMuted;
    b.text(title, W - metaW, 11, metaW, 5.5, QStringLiteral("تاریخ چاپ : [MyDate]"), printed);
  }

  // Running top edge for the party blocks. Each block takes 16 plus a gap of 1.5, so two blocks
  // lead from 18 over 35.5 to 53, and the single block of an unofficial sale ends at 35.5.
  double y = 18;
  // False just for the unofficial purchase, where the other party's address takes over the width
  // of province and city.
  const bool customerPlace = kind.sale || kind.official;
  if (kind.sale) {
    if (kind.official)
      y = partyBlock(b, title, y, W, QStringLiteral("مشخصات فروشنده"), Party::Business, true, true) + 1.5;
    y = partyBlock(b, title, y, W, QStringLiteral("مشخصات خریدار"), Party::Customer, kind.official, customerPlace) + 1.5;
  } else {
    // In a purchase the roles swap: the other party from the header is the seller and the business
    // is the buyer, so only the titles and sources change places.
    y = partyBlock(b, title, y, W, QStringLiteral("مشخصات فروشنده"), Party::Customer, kind.official, customerPlace) + 1.5;
    y = partyBlock(b, title, y, W, QStringLiteral("مشخصات خریدار"), Party::Business, kind.official, true) + 1.5;
  }
  // The band was opened with height 0 because its height depends on the blocks chosen above.
  title.height = y;

  QVector<Column> columns;
  if (kind.official) {
    // The widths must add up to W: 123 for the six columns under the total label and 154 for the
    // rest make 277. Unit price and tax rate are not summed, since adding them up over lines means
    // nothing.
    columns = {{8, QStringLiteral("ردیف"), l("Row"), false, false},
               {17, QStringLiteral("کد کالا"), l("KalaOptionCode"), false, false},
               {20, QStringLiteral("شناسه کالا"), l("TaxCode"), false, false},
               {53, QStringLiteral("نام کالا/خدمات"), goodsCell(), false, false},
               {12, QStringLiteral("تعداد"), l("Number"), true, false},
               {13, QStringLiteral("واحد"), l("VahedName"), false, false},
               {24, QStringLiteral("مبلغ واحد (ریال)"), l("Price"), true, false},
               {25, QStringLiteral("مبلغ مجموع (ریال)"), l("SumPrice"), true, true},
               {20, QStringLiteral("تخفیف (ریال)"), l("Takhfif"), true, true},
               {25, QStringLiteral("مبلغ کل پس از تخفیف (ریال)"), l("SumAfterTakhfif"), true, true},
               {11, QStringLiteral("نرخ مالیات (٪)"), l("TaxRate"), false, false},
               {22, QStringLiteral("مالیات و عوارض (ریال)"), l("Tax"), true, true},
               {27, QStringLiteral("مبلغ کل (ریال)"), l("TotalPrice"), true, true}};
    lineTable(b, W, columns, 6);
  } else {
    columns = {{10, QStringLiteral("ردیف"), l("Row"), false, false},
               {22, QStringLiteral("کد کالا"), l("KalaOptionCode"), false, false},
               {99, QStringLiteral("نام کالا/خدمات"), goodsCell(), false, false},
               {16, QStringLiteral("تعداد"), l("Number"), true, false},
               {18, QStringLiteral("واحد"), l("VahedName"), false, false},
               {26, QStringLiteral("مبلغ واحد (ریال)"), l("Price"), true, false},
               {28, QStringLiteral("مبلغ مجموع (ریال)"), l("SumPrice"), true, true},
               {26, QStringLiteral("تخفیف (ریال)"), l("Takhfif"), true, true},
               {32, QStringLiteral("مبلغ کل (ریال)"), l("TotalPrice"), true, true}};
    lineTable(b, W, columns, 5);
  }

  // Words, terms of sale, note, payment line and signatures.
  Band &summary = b.band(BandType::Summary, QStringLiteral("Summary1"), 0);
  summary.keepTogether = true;
  Style words = framed(8.5);
  words.bold = true;
  // Width given up by the amount in words to the terms of sale. At 0 the words fill the whole row
  // and the second cell is left out.
  const double terms = kind.official ? 70 : 0;
  b.text(summary, 0, 1, W - terms, 6, QStringLiteral("مبلغ کل به حروف : [Horof]"), words, QStringLiteral("HorofText"));
  if (kind.official)
    b.text(summary, W - terms, 1, terms, 6, QStringLiteral("شرایط و نحوه فروش : ") + h("NaghdPayStr"), framed(8.5),
           QStringLiteral("NaghdPayText"));
  Style note = framed(8);
  note.wrap = true;
  b.text(summary, 0, 7, W, 6, QStringLiteral("توضیحات : ") + h("Cmnt"), note);
  // Top of whatever follows the note. The payment line pushes it from 13 to 19; the signature
  // boxes start 1 below it and are 12 tall, which gives the height sy + 13: 26 without that line,
  // 32 with it.
  double sy = 13;
  if (kind.sale && kind.official) {
    Style pay;
    pay.size = 8;
    pay.wrap = true;
    b.text(summary, 0, sy + 0.5, W, 5.5,
           QStringLiteral("لطفا مبلغ فاکتور را به شماره شبای [cSheba] یا شماره کارت [cCartNo] به نام [cFullName] واریز نمایید."),
           pay);
    sy += 6;
  }
  Style sign = framed(8.5, HAlign::Center);
  sign.bold = true;
  const double half = (W - 2) / 2;
  ReportObject &seller = b.text(summary, 0, sy + 1, half, 12, QStringLiteral("مهر و امضای فروشنده"), sign);
  seller.vAlign = VAlign::Top;
  ReportObject &buyer = b.text(summary, half + 2, sy + 1, half, 12, QStringLiteral("مهر و امضای خریدار"), sign);
  buyer.vAlign = VAlign::Top;
  summary.height = sy + 13;

  pageFooter(b, W);
  // t refers to a member of the local Builder, but the function returns by value, so the caller
  // gets its own copy.
  return t;
}

// The unofficial sale on a half sheet, portrait.
ReportTemplate a5Layout() {
  const double W = 132;
  Builder b(W, 194, false);
  ReportTemplate &t = b.tpl;
  // Replaces the A4 page set by the Builder. The side margins of 8 leave 148 - 16 = 132, which is
  // the W already passed in.
  t.page = PageSetup{148, 210, 8, 8, 8, 8};
  t.title = QStringLiteral("فاکتور فروش");
  for (const QString &name : InvoiceVariableNames())
    t.variables << VariableDecl{name, QString()};
  Band &title = b.band(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 0);
  Style big;
  big.size = 13;
  big.bold = true;
  big.align = HAlign::Center;
  b.text(title, 48, 0, 84, 9, QStringLiteral("فاکتور فروش"), big, QStringLiteral("Memo1"));
  ReportObject &pish = b.text(title, 48, 0, 84, 9, QStringLiteral("پیش فاکتور"), big, QStringLiteral("PishFactor"));
  pish.visible = false;
  Style meta = framed(8);
  meta.fill = kTitleFill;
  b.text(title, 0, 0, 48, 5, QStringLiteral("شماره : ") + h("FactorNo"), meta);
  b.text(title, 0, 5, 48, 5, QStringLiteral("تاریخ : ") + h("FactorDate"), meta);
  Style bar = framed(8, HAlign::Center);
  bar.bold = true;
  bar.fill = kHeadFill;
  b.text(title, 0, 12, W, 5, QStringLiteral("مشخصات خریدار"), bar);
  // Both rows fill W: 87 + 45 and 68 + 32 + 32 are each 132. They end at 28, and the band height
  // of 29.5 leaves a gap before the table.
  b.row(title, 17, 5.5, {{W - 45, QStringLiteral("نام : ") + h("PersonFullName")}, {45, QStringLiteral("تلفن : ") + h("Phone")}},
        framed(8));
  b.row(title, 22.5, 5.5,
        {{W - 64, QStringLiteral("نشانی : ") + h("Address")}, {32, QStringLiteral("شهر : [CityName]")},
         {32, QStringLiteral("کد پستی : ") + h("CodePosty")}},
        framed(8));
  title.height = 29.5;
  // Here the unit price falls under the label as well: 9 + 42 + 11 + 21 = 83, leaving 19 and 30
  // for the two totals.
  lineTable(b, W,
            {{9, QStringLiteral("ردیف"), l("Row"), false, false},
             {42, QStringLiteral("نام کالا/خدمات"), goodsCell(), false, false},
             {11, QStringLiteral("تعداد"), l("Number"), true, false},
             {21, QStringLiteral("مبلغ واحد (ریال)"), l("Price"), true, false},
             {19, QStringLiteral("تخفیف (ریال)"), l("Takhfif"), true, true},
             {30, QStringLiteral("مبلغ کل (ریال)"), l("TotalPrice"), true, true}},
            4);
  // The height can be fixed because nothing in this band is optional: the signature boxes end at
  // 15 + 13 = 28.
  Band &summary = b.band(BandType::Summary, QStringLiteral("Summary1"), 30);
  summary.keepTogether = true;
  Style words = framed(8);
  words.bold = true;
  b.text(summary, 0, 1, W, 6, QStringLiteral("مبلغ کل به حروف : [Horof]"), words, QStringLiteral("HorofText"));
  Style note = framed(8);
  note.wrap = true;
  b.text(summary, 0, 7, W, 6, QStringLiteral("توضیحات : ") + h("Cmnt"), note);
  Style sign = framed(8, HAlign::Center);
  sign.bold = true;
  ReportObject &seller = b.text(summary, 0, 15, 65, 13, QStringLiteral("مهر و امضای فروشنده"), sign);
  seller.vAlign = VAlign::Top;
  ReportObject &buyer = b.text(summary, 67, 15, 65, 13, QStringLiteral("امضای خریدار"), sign);
  buyer.vAlign = VAlign::Top;
  pageFooter(b, W);
  return t;
}

// The counter receipt on an 80 mm roll: one page as long as its lines.
ReportTemplate receiptLayout() {
  const double W = 74;
  Builder b(W, 100, false);
  ReportTemplate &t = b.tpl;
  // 80 less side margins of 3 gives W = 74. The 100 is only a starting length, because roll is set
  // next.
  t.page = PageSetup{80, 100, 3, 4, 3, 6};
  t.page.roll = true;
  t.title = QStringLiteral("فاکتور فروش");
  for (const QString &name : InvoiceVariableNames())
    t.variables << VariableDecl{name, QString()};
  Band &title = b.band(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 0);
  Style shop;
  shop.size = 11;
  shop.bold = true;
  shop.align = HAlign::Center;
  shop.wrap = true;
  b.text(title, 0, 0, W, 7, QStringLiteral("[cFullName]"), shop, QStringLiteral("ShopName"));
  Style small;
  small.size = 7.5;
  small.align = HAlign::Center;
  small.wrap = true;
  b.text(title, 0, 7, W, 5, QStringLiteral("[cAddress]"), small);
  b.text(title, 0, 12, W, 5, QStringLiteral("تلفن : [cPhone]"), small);
  Style kindTitle;
  kindTitle.size = 9.5;
  kindTitle.bold = true;
  kindTitle.align = HAlign::Center;
  b.text(title, 0, 17.5, W, 6, QStringLiteral("فاکتور فروش"), kindTitle, QStringLiteral("Memo1"));
  ReportObject &pish = b.text(title, 0, 17.5, W, 6, QStringLiteral("پیش فاکتور"), kindTitle, QStringLiteral("PishFactor"));
  pish.visible = false;
  Style meta;
  meta.size = 8;
  b.row(title, 24, 5, {{W / 2, QStringLiteral("شماره : ") + h("FactorNo")}, {W / 2, QStringLiteral("تاریخ : ") + h("FactorDate")}},
        meta);
  b.text(title, 0, 29, W, 5, QStringLiteral("مشتری : ") + h("PersonFullName"), meta);
  title.height = 35;

  Band &header = b.band(BandType::ColumnHeader, QStringLiteral("ColumnHeader1"), 6);
  Style head = heading();
  head.size = 8;
  b.row(header, 0, 6, {{38, QStringLiteral("شرح")}, {10, QStringLiteral("تعداد")}, {26, QStringLiteral("مبلغ (ریال)")}}, head);
  Band &data = b.band(BandType::MasterData, QStringLiteral("MasterData1"), 5.5);
  data.dataset = kLinesDataset;
  data.stretch = true;
  Style name = framed(8);
  name.wrap = true;
  // The widths 38, 10 and 26 repeat those of the header cells and must change together with them.
  // The table is built by hand, as lineTable would add a totals row that this receipt puts in its
  // summary.
  b.text(data, 0, 0, 38, 5.5, goodsCell(), name);
  Style qty = money();
  qty.size = 8;
  b.text(data, 38, 0, 10, 5.5, l("Number"), qty);
  b.text(data, 48, 0, 26, 5.5, l("TotalPrice"), qty);

  Band &totals = b.band(BandType::Summary, QStringLiteral("Summary1"), 0);
  totals.keepTogether = true;
  Style label = framed(8.5);
  label.bold = true;
  label.fill = kTitleFill;
  Style sum = money();
  sum.size = 8.5;
  sum.bold = true;
  double y = 1;
  // Each total is an expression over all lines, so a field needs no column of its own: Tax is
  // summed although the receipt has no tax column. The 48 and 26 split puts the amounts under the
  // amount column.
  for (const auto &row : QVector<QPair<QString, QString>>{{QStringLiteral("جمع تخفیف"), QStringLiteral("Takhfif")},
                                                         {QStringLiteral("جمع مالیات"), QStringLiteral("Tax")},
                                                         {QStringLiteral("مبلغ کل"), QStringLiteral("TotalPrice")}}) {
    b.text(totals, 0, y, 48, 6, row.first, label);
    b.text(totals, 48, y, 26, 6, QStringLiteral("[SUM(frxDBDataset1.\"%1\")]").arg(row.second), sum);
    y += 6;
  }
  Style words;
  words.size = 8;
  words.wrap = true;
  b.text(totals, 0, y + 1, W, 6, QStringLiteral("مبلغ به حروف : [Horof]"), words, QStringLiteral("HorofText"));
  Style thanks = small;
  thanks.color = kMuted;
  b.text(totals, 0, y + 8, W, 5, QStringLiteral("تاریخ چاپ : [MyDate]"), thanks);
  // After three rows y is 19, the words start at 20 and the print date runs from 27 to 32, which
  // is y + 13. Another total row moves all of it down by itself.
  totals.height = y + 13;
  return t;
}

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
  // Placed without content; its fixed name is the handle for setting the text later. FooterMemo
  // and PrintDateMemo below work the same way.
  b.text(title, 0, 11, 190, 7, QString(), sub, QStringLiteral("CompanyNameText"));

  Band &data = b.band(BandType::MasterData, QStringLiteral("MasterData1"), 34);
  // Uses the same dataset name as the invoice lines, but here one record is one customer with the
  // whole card of fields below.
  data.dataset = kLinesDataset;
  const QString d = QStringLiteral("[frxDBDataset1.\"%1\"]");
  auto f = [&](const char *field) { return d.arg(QLatin1String(field)); };
  Style no = heading();
  b.text(data, 0, 0, 12, 6.5, QStringLiteral("[Line#]"), no);
  Style head = framed(8.5);
  head.fill = kTitleFill;
  head.bold = true;
  // Starts after the number cell of 12; the five cells add 30 + 64 + 30 + 30 + 24 = 178, which
  // closes the row at 190.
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
  // Frames the whole card, whose last row ends at 31. The band is 34 high, so 2.5 stays free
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

// Each name here has its own branch in DefaultLayout. A template added to one place must be added
// to the other, or it comes out as the blank page.
QStringList DefaultTemplateNames() {
  return {QStringLiteral("FactorPrintRasmi.fr3"), QStringLiteral("FactorPrintGheyrRasmi.fr3"),
          QStringLiteral("BuyFactorPrintRasmi.fr3"), QStringLiteral("BuyFactorPrintGheyrRasmi.fr3"),
          QStringLiteral("PersonOps.fr3"), kA5Template, kReceiptTemplate};
}

// These names must match the bracketed ones in the layouts letter for letter. Page#, TotalPages#,
// Line# and the dataset fields are not variables and do not belong here.
QStringList InvoiceVariableNames() {
  return {QStringLiteral("cFullName"), QStringLiteral("cNationalCode"), QStringLiteral("cSabtNo"),
          QStringLiteral("cCodeEghtesadi"), QStringLiteral("cMobile"), QStringLiteral("cPhone"),
          QStringLiteral("cAddress"), QStringLiteral("cCodePosti"), QStringLiteral("cOstan"),
          QStringLiteral("cCity"), QStringLiteral("cSheba"), QStringLiteral("cCartNo"),
          QStringLiteral("Horof"), QStringLiteral("MyDate"), QStringLiteral("OstanName"),
          QStringLiteral("CityName"), QStringLiteral("FactorTitle"), QStringLiteral("cNationalIdLabel")};
}

ReportTemplate DefaultLayout(const QString &fileName) {
  // Keeps what follows the last slash, so reports/PersonOps.fr3 and PersonOps.fr3 select the same
  // layout. A backslash does not separate, and the comparisons below are case-sensitive.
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
  if (name == kA5Template)
    return a5Layout();
  if (name == kReceiptTemplate)
    return receiptLayout();
  // The fallback carries one empty title band, so the designer has something to place objects on.
  ReportTemplate blank;
  Band title;
  title.type = BandType::ReportTitle;
  title.name = QStringLiteral("ReportTitle1");
  title.height = 20;
  blank.bands << title;
  return blank;
}

} // namespace InvoicePrint
