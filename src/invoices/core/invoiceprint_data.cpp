/*
 * Maps an invoice's kind, print type and layout to a template name and a title, and reads what
 * that template prints from the database and the settings. TemplateFileName holds the rule for
 * which combinations exist: an empty answer means there is no such form, and LayoutsFor builds its
 * list by asking it. ReadHeader and ReadLines wrap their query results as datasets under the names
 * the templates use. ReadSellerVariables chooses its set of variables by the same three values, so
 * a template and its variables have to be requested with the same arguments.
 */
#include "invoices/core/invoiceprint_data.h"

#include "common/bidi.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/settings.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

namespace InvoicePrint {

QString TemplateFileName(int factorTypeId, int factorPrintTypeId, InvoiceLayout layout) {
  const bool official = factorPrintTypeId == 1;
  // Without this check a print type such as 0 or 3 would pass as unofficial below, because
  // official is merely "equals 1".
  if (factorPrintTypeId != 1 && factorPrintTypeId != 2)
    return QString();
  // Pro-formas (3) count as sales here, but returns (4) do not, so a return has neither an A5 nor
  // a receipt form although it shares the sale's standard sheet.
  const bool sale = factorTypeId == 1 || factorTypeId == 3;
  switch (layout) {
  case InvoiceLayout::A5:
    return sale && !official ? kA5Template : QString();
  case InvoiceLayout::Receipt:
    return sale ? kReceiptTemplate : QString();
  case InvoiceLayout::Standard:
    break;
  }
  switch (factorTypeId) {
  case 1:
  case 3:
  case 4: // a return prints as the sale it comes from, under its own title
    return official ? QStringLiteral("FactorPrintRasmi.fr3") : QStringLiteral("FactorPrintGheyrRasmi.fr3");
  case 2:
    return official ? QStringLiteral("BuyFactorPrintRasmi.fr3") : QStringLiteral("BuyFactorPrintGheyrRasmi.fr3");
  default:
    return QString();
  }
}

// Asks TemplateFileName about each layout, so a new template rule shows up here by itself. Kind 1
// with print type 2 gives Standard, A5 and Receipt; print type 1 drops A5; kinds 2 and 4 leave
// Standard alone; an unknown kind or print type gives an empty list.
QList<InvoiceLayout> LayoutsFor(int factorTypeId, int factorPrintTypeId) {
  QList<InvoiceLayout> layouts;
  for (InvoiceLayout layout : {InvoiceLayout::Standard, InvoiceLayout::A5, InvoiceLayout::Receipt})
    if (!TemplateFileName(factorTypeId, factorPrintTypeId, layout).isEmpty())
      layouts << layout;
  return layouts;
}

QString LayoutCaption(InvoiceLayout layout) {
  switch (layout) {
  case InvoiceLayout::A5: return QStringLiteral("فاکتور نیم‌برگ (A5)");
  case InvoiceLayout::Receipt: return QStringLiteral("رسید ۸۰ میلی‌متری");
  case InvoiceLayout::Standard: break;
  }
  return QStringLiteral("فاکتور (A4)");
}

// Unlike TemplateFileName, an unknown kind is not refused here: it gets the sale title. A
// pro-forma has one title for both print types.
QString InvoiceTitle(int factorTypeId, int factorPrintTypeId) {
  const bool official = factorPrintTypeId == 1;
  switch (factorTypeId) {
  case 2: return official ? QStringLiteral("صورتحساب خرید کالا و خدمات") : QStringLiteral("فاکتور خرید");
  case 3: return QStringLiteral("پیش فاکتور");
  case 4: return official ? QStringLiteral("صورتحساب برگشت از فروش کالا و خدمات") : QStringLiteral("برگشت از فروش");
  default: return official ? QStringLiteral("صورتحساب فروش کالا و خدمات") : QStringLiteral("فاکتور فروش");
  }
}

// Does not check that the file exists. An empty fileName would yield the reports folder itself, so
// callers test the name first.
QString TemplatePath(const QString &programFolder, const QString &fileName) {
  return QDir(programFolder).filePath(QStringLiteral("Files/Reports/") + fileName);
}

Report::ReportDataset ReadHeader(qint64 factorId) {
  // The tax system's unique number arrives with a later database version: until
  // then the column is absent and the field prints empty.
  const bool hasTaxId = SQLConn().record(QStringLiteral("Factor")).contains(QStringLiteral("TaxId"));
  // The outer join keeps an invoice whose person has no row, with a null PersonGroupId. The %1
  // takes one of two fixed expressions, both named TaxId, so the dataset has the same fields with
  // either database version; the invoice id is bound, not pasted in.
  auto query = TLib::RunQuery(
      QStringLiteral("SELECT Factor.FactorId, Factor.FactorTypeId, Factor.FactorPrintTypeId, Factor.FactorDate, "
                     "Factor.PersonId, Factor.PersonFullName, Factor.SabtNo, Factor.CodeEghtesadi, Factor.Address, "
                     "Factor.CityId, Factor.CodePosty, Factor.NationalCode, Factor.Mobile, Factor.Phone, "
                     "Factor.NaghdPay, Factor.SumPrice, Factor.Cmnt, Factor.SumTakhfif, Factor.SumTax, "
                     "Factor.RowNumber, Factor.TotalPrice, Factor.PayDate, Factor.RelationNo, Factor.FactorNo, "
                     "Factor.Pay, Person.PersonGroupId, %1 AS TaxId "
                     "FROM Factor LEFT OUTER JOIN Person ON Person.PersonId = Factor.PersonId WHERE Factor.FactorId = ?")
          .arg(hasTaxId ? QStringLiteral("Factor.TaxId") : QStringLiteral("NULL")),
      {factorId});
  return Report::ReportDataset::fromQuery(kHeaderDataset, *query);
}

Report::ReportDataset ReadLines(qint64 factorId) {
  // Outer joins keep a line whose unit or goods row is gone; it just lacks VahedName or TaxCode.
  // FactorDetailsId settles the order of lines that share a Row, so repeated prints list them
  // alike.
  auto query = TLib::RunQuery(
      QStringLiteral("SELECT FactorDetails.FactorDetailsId, FactorDetails.FactorId, FactorDetails.Row, "
                     "FactorDetails.KalaOptionId, FactorDetails.KalaOptionCode, FactorDetails.KalaOptionName, "
                     "FactorDetails.Number, FactorDetails.VahedId, FactorDetails.Price, FactorDetails.Takhfif, "
                     "FactorDetails.Tax, FactorDetails.SumPrice, FactorDetails.Details, FactorDetails.TotalPrice, "
                     "Vahed.VahedName, KalaOption.TaxCode FROM FactorDetails "
                     "LEFT OUTER JOIN Vahed ON Vahed.VahedId = FactorDetails.VahedId "
                     "LEFT OUTER JOIN KalaOption ON KalaOption.KalaOptionId = FactorDetails.KalaOptionId "
                     "WHERE FactorDetails.FactorId = ? ORDER BY FactorDetails.Row, FactorDetails.FactorDetailsId"),
      {factorId});
  return Report::ReportDataset::fromQuery(kLinesDataset, *query);
}

namespace {

QString nameOf(const QString &sql, const QString &id) {
  const QVariant v = TLib::ScalarQuery(sql, {id});
  return v.isNull() ? QString() : v.toString();
}

} // namespace

// A key that is missing from the result differs from one with an empty text: PrepareInvoicePrint
// looks for cSabtNo to learn whether the official particulars were read.
QHash<QString, QString> ReadSellerVariables(int factorTypeId, int factorPrintTypeId, InvoiceLayout layout) {
  QHash<QString, QString> vars;
  const bool purchase = factorTypeId == 2;
  const bool official = factorPrintTypeId == 1;
  if (layout == InvoiceLayout::Receipt) {
    // A counter receipt names the shop whatever the print type.
    for (const char *name : {"cFullName", "cAddress", "cPhone"})
      vars.insert(QLatin1String(name), TLib::ReadSetting(QLatin1String(name)));
    return vars;
  }
  // An unofficial sale carries nothing of the seller; an unofficial purchase only
  // the name, address, telephone, postal code, province and city.
  if (!official && !purchase)
    return vars;
  for (const char *name : {"cFullName", "cAddress", "cPhone", "cCodePosti"})
    vars.insert(QLatin1String(name), TLib::ReadSetting(QLatin1String(name)));
  // The cOstan and cCity settings hold ids, while the template receives the names looked up from
  // them under the same keys.
  const QString ostan = TLib::ReadSetting(QStringLiteral("cOstan"));
  if (!ostan.isEmpty())
    vars.insert(QStringLiteral("cOstan"),
                nameOf(QStringLiteral("SELECT OstanName FROM Ostan WHERE OstanId = ?"), ostan));
  const QString city = TLib::ReadSetting(QStringLiteral("cCity"));
  if (!city.isEmpty())
    vars.insert(QStringLiteral("cCity"), nameOf(QStringLiteral("SELECT CityName FROM City WHERE CityId = ?"), city));
  if (official) {
    for (const char *name : {"cNationalCode", "cSabtNo", "cCodeEghtesadi", "cMobile"})
      vars.insert(QLatin1String(name), TLib::ReadSetting(QLatin1String(name)));
    // These two settings are stored without the "c" prefix that their template variables carry.
    vars.insert(QStringLiteral("cSheba"), TLib::IbanText(TLib::ReadSetting(QStringLiteral("Sheba"))));
    vars.insert(QStringLiteral("cCartNo"), TLib::ReadSetting(QStringLiteral("CartNo")));
  }
  return vars;
}

// False leaves both outputs untouched. True means a lookup was made, not that it found something:
// an id without a City row sets both names to empty texts.
bool ReadPlaceNames(const QString &cityId, QString *ostanName, QString *cityName) {
  if (cityId.trimmed().isEmpty())
    return false;
  // No next() is called, so this relies on RunQuery returning the query already placed on its
  // first row; isValid() is false when it stands on no record. The outer join still gives the
  // city's name when its province row is missing.
  auto query = TLib::RunQuery(QStringLiteral("SELECT City.CityName, Ostan.OstanName FROM City "
                                             "LEFT OUTER JOIN Ostan ON Ostan.OstanId = City.OstanId WHERE City.CityId = ?"),
                              {cityId.trimmed()});
  *cityName = query->isValid() ? query->value(0).toString() : QString();
  *ostanName = query->isValid() ? query->value(1).toString() : QString();
  return true;
}

} // namespace InvoicePrint
