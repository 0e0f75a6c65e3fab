/*
 * Turns the internal names of report bands, fields and variables into Persian captions for
 * display. captionedText() walks a text and passes what stands between brackets to fieldCaption(),
 * which picks one of two fixed tables: fields for names with a dataset before a dot, variables for
 * bare names. An empty caption means unknown throughout, and captionedText() then leaves the
 * expression as written. Nothing here evaluates an expression or changes a template.
 */
#include "report/core/reportcaptions.h"

#include <QHash>

namespace Report {

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new band; a value outside the list gets an empty caption.
QString bandCaption(BandType type) {
  switch (type) {
  case BandType::ReportTitle:
    return QStringLiteral("سرصفحه");
  case BandType::PageHeader:
    return QStringLiteral("بالای هر برگ");
  case BandType::ColumnHeader:
    return QStringLiteral("سرستون جدول");
  case BandType::MasterData:
    return QStringLiteral("ردیف‌ها");
  case BandType::DataFooter:
    return QStringLiteral("جمع جدول");
  case BandType::Summary:
    return QStringLiteral("پایان گزارش");
  case BandType::PageFooter:
    return QStringLiteral("پاصفحه");
  }
  return QString();
}

namespace {

// Fields by name, whichever dataset holds them (the invoice's header and lines,
// the customer list); the header's own are told apart where a line has the same.
const QHash<QString, QString> &fieldCaptions() {
  // Built on the first call and shared afterwards, which is why a reference can be returned. Keys
  // match by exact case, although ReportDataset finds fields without regard to case. CodePosty and
  // CodePosti are separate keys with one caption, so both spellings are recognised.
  static const QHash<QString, QString> captions{
      {QStringLiteral("FactorNo"), QStringLiteral("شماره فاکتور")},
      {QStringLiteral("FactorDate"), QStringLiteral("تاریخ فاکتور")},
      {QStringLiteral("PersonFullName"), QStringLiteral("نام مشتری")},
      {QStringLiteral("SabtNo"), QStringLiteral("شماره ثبت")},
      {QStringLiteral("SabtNoText"), QStringLiteral("شماره ثبت (شخص حقوقی)")},
      {QStringLiteral("CodeEghtesadi"), QStringLiteral("کد اقتصادی")},
      {QStringLiteral("NationalCode"), QStringLiteral("کد / شناسه ملی")},
      {QStringLiteral("NationalIdLabel"), QStringLiteral("عنوان کد ملی یا شناسه ملی")},
      {QStringLiteral("Address"), QStringLiteral("نشانی")},
      {QStringLiteral("CodePosty"), QStringLiteral("کد پستی")},
      {QStringLiteral("CodePosti"), QStringLiteral("کد پستی")},
      {QStringLiteral("Mobile"), QStringLiteral("تلفن همراه")},
      {QStringLiteral("Phone"), QStringLiteral("تلفن")},
      {QStringLiteral("Email"), QStringLiteral("ایمیل")},
      {QStringLiteral("NaghdPayStr"), QStringLiteral("نحوه فروش")},
      {QStringLiteral("Cmnt"), QStringLiteral("توضیحات")},
      {QStringLiteral("SumTakhfif"), QStringLiteral("جمع تخفیف")},
      {QStringLiteral("SumTax"), QStringLiteral("جمع مالیات")},
      {QStringLiteral("PayDate"), QStringLiteral("تاریخ پرداخت")},
      {QStringLiteral("RelationNo"), QStringLiteral("شماره مرجع")},
      {QStringLiteral("TaxId"), QStringLiteral("شماره منحصر به فرد مالیاتی")},
      {QStringLiteral("Row"), QStringLiteral("ردیف")},
      {QStringLiteral("KalaOptionCode"), QStringLiteral("کد کالا")},
      {QStringLiteral("KalaOptionName"), QStringLiteral("نام کالا")},
      {QStringLiteral("TaxCode"), QStringLiteral("شناسه کالا")},
      {QStringLiteral("Details"), QStringLiteral("شرح کالا")},
      {QStringLiteral("Number"), QStringLiteral("تعداد")},
      {QStringLiteral("VahedName"), QStringLiteral("واحد")},
      {QStringLiteral("Price"), QStringLiteral("مبلغ واحد")},
      {QStringLiteral("SumPrice"), QStringLiteral("مبلغ مجموع")},
      {QStringLiteral("Takhfif"), QStringLiteral("تخفیف")},
      {QStringLiteral("SumAfterTakhfif"), QStringLiteral("مبلغ پس از تخفیف")},
      {QStringLiteral("TaxRate"), QStringLiteral("نرخ مالیات")},
      {QStringLiteral("Tax"), QStringLiteral("مالیات و عوارض")},
      {QStringLiteral("TotalPrice"), QStringLiteral("مبلغ کل")},
      {QStringLiteral("PersonId"), QStringLiteral("شماره مشتری")},
      {QStringLiteral("PersonGroupName"), QStringLiteral("نوع مشتری")},
      {QStringLiteral("RasmiOrNotStr"), QStringLiteral("نوع فاکتور")},
      {QStringLiteral("ActiveStr"), QStringLiteral("وضعیت")},
      {QStringLiteral("SexStr"), QStringLiteral("جنسیت")},
      {QStringLiteral("OstanName"), QStringLiteral("استان")},
      {QStringLiteral("CityName"), QStringLiteral("شهر")},
  };
  return captions;
}

// Captions for names written without a dataset. OstanName and CityName are in both tables: as
// variables they are captioned as the customer's, as dataset fields just as province and city. The
// names ending in # are the page and line counters and must be keyed with that sign.
const QHash<QString, QString> &variableCaptions() {
  static const QHash<QString, QString> captions{
      {QStringLiteral("cFullName"), QStringLiteral("نام فروشگاه")},
      {QStringLiteral("cNationalCode"), QStringLiteral("شناسه ملی فروشگاه")},
      {QStringLiteral("cNationalIdLabel"), QStringLiteral("عنوان شناسه ملی فروشگاه")},
      {QStringLiteral("cSabtNo"), QStringLiteral("شماره ثبت فروشگاه")},
      {QStringLiteral("cCodeEghtesadi"), QStringLiteral("کد اقتصادی فروشگاه")},
      {QStringLiteral("cMobile"), QStringLiteral("همراه فروشگاه")},
      {QStringLiteral("cPhone"), QStringLiteral("تلفن فروشگاه")},
      {QStringLiteral("cAddress"), QStringLiteral("نشانی فروشگاه")},
      {QStringLiteral("cCodePosti"), QStringLiteral("کد پستی فروشگاه")},
      {QStringLiteral("cOstan"), QStringLiteral("استان فروشگاه")},
      {QStringLiteral("cCity"), QStringLiteral("شهر فروشگاه")},
      {QStringLiteral("cSheba"), QStringLiteral("شماره شبا")},
      {QStringLiteral("cCartNo"), QStringLiteral("شماره کارت")},
      {QStringLiteral("Horof"), QStringLiteral("مبلغ به حروف")},
      {QStringLiteral("MyDate"), QStringLiteral("تاریخ چاپ")},
      {QStringLiteral("OstanName"), QStringLiteral("استان مشتری")},
      {QStringLiteral("CityName"), QStringLiteral("شهر مشتری")},
      {QStringLiteral("FactorTitle"), QStringLiteral("عنوان فاکتور")},
      {QStringLiteral("Page#"), QStringLiteral("شماره صفحه")},
      {QStringLiteral("TotalPages#"), QStringLiteral("تعداد صفحه‌ها")},
      {QStringLiteral("Line#"), QStringLiteral("شماره ردیف")},
  };
  return captions;
}

} // namespace

// Tries a function call first, because its argument may itself hold a dot, then a dataset field,
// then a variable. The argument's caption comes from calling itself: SUM(D."Tax") gives "جمع "
// followed by the caption of Tax.
QString fieldCaption(const QString &expression) {
  const QString e = expression.trimmed();
  const int open = e.indexOf(u'(');
  // A bracket at position 0 has no function name before it, so such text goes on to the lookups
  // below.
  if (open > 0 && e.endsWith(u')')) {
    const QString function = e.left(open).trimmed().toUpper();
    // Drops the opening and the final parenthesis: SUM(D."Tax") has 12 characters with the bracket
    // at 3, so mid(4, 7) yields D."Tax".
    const QString inner = fieldCaption(e.mid(open + 1, e.size() - open - 2));
    // A sum of an unknown field has no caption and is shown raw, while a count is captioned
    // whatever it counts.
    if (function == QLatin1String("SUM") && !inner.isEmpty())
      return QStringLiteral("جمع ") + inner;
    if (function == QLatin1String("COUNT"))
      return QStringLiteral("تعداد ردیف‌ها");
    // Any other function is unknown, even when its argument has a caption.
    return QString();
  }
  const int dot = e.indexOf(u'.');
  // The dataset's name isn't checked: the same field name gets the same caption from every
  // dataset.
  if (dot > 0) {
    QString field = e.mid(dot + 1).trimmed();
    field.remove(u'"');
    return fieldCaptions().value(field);
  }
  // A missing key yields an empty string, the sign for unknown.
  return variableCaptions().value(e);
}

// Copies literal text and swaps known expressions. For "A [Page#] [x]" the first pair is at 2 and
// 8, so Page# becomes its caption in «»; the second is unknown and stays [x].
QString captionedText(const QString &text) {
  QString out;
  int i = 0;
  while (i < text.size()) {
    const int open = text.indexOf(u'[', i);
    const int close = open < 0 ? -1 : text.indexOf(u']', open);
    // With no bracket left, or one that never closes, the rest is copied unchanged and the loop
    // ends.
    if (open < 0 || close < 0) {
      out += text.mid(i);
      break;
    }
    out += text.mid(i, open - i);
    const QString caption = fieldCaption(text.mid(open + 1, close - open - 1));
    // The + 1 takes in the closing bracket, so an unknown expression comes out exactly as it was
    // written.
    out += caption.isEmpty() ? text.mid(open, close - open + 1)
                             : QStringLiteral("«") + caption + QStringLiteral("»");
    // Going on after the closing bracket guarantees progress, so the loop ends even for empty
    // brackets.
    i = close + 1;
  }
  return out;
}

} // namespace Report
