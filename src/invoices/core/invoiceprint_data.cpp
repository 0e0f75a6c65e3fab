#include "invoices/core/invoiceprint_data.h"

#include "common/bidi.h"
#include "common/records.h"
#include "common/settings.h"

#include <QDir>
#include <QSqlQuery>

namespace InvoicePrint {

QString TemplateFileName(int factorTypeId, int factorPrintTypeId) {
  const bool official = factorPrintTypeId == 1;
  if (factorPrintTypeId != 1 && factorPrintTypeId != 2)
    return QString();
  switch (factorTypeId) {
  case 1:
  case 3:
    return official ? QStringLiteral("FactorPrintRasmi.fr3") : QStringLiteral("FactorPrintGheyrRasmi.fr3");
  case 2:
    return official ? QStringLiteral("BuyFactorPrintRasmi.fr3") : QStringLiteral("BuyFactorPrintGheyrRasmi.fr3");
  default:
    return QString();
  }
}

QString TemplatePath(const QString &programFolder, const QString &fileName) {
  return QDir(programFolder).filePath(QStringLiteral("Files/Reports/") + fileName);
}

Report::ReportDataset ReadHeader(qint64 factorId) {
  auto query = TLib::RunQuery(
      QStringLiteral("SELECT FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, PersonFullName, SabtNo, "
                     "CodeEghtesadi, Address, CityId, CodePosty, NationalCode, Mobile, Phone, NaghdPay, SumPrice, "
                     "Cmnt, SumTakhfif, SumTax, RowNumber, TotalPrice, PayDate, RelationNo, FactorNo, Pay "
                     "FROM Factor WHERE FactorId = ?"),
      {factorId});
  return Report::ReportDataset::fromQuery(kHeaderDataset, *query);
}

Report::ReportDataset ReadLines(qint64 factorId) {
  auto query = TLib::RunQuery(
      QStringLiteral("SELECT FactorDetails.FactorDetailsId, FactorDetails.FactorId, FactorDetails.Row, "
                     "FactorDetails.KalaOptionId, FactorDetails.KalaOptionCode, FactorDetails.KalaOptionName, "
                     "FactorDetails.Number, FactorDetails.VahedId, FactorDetails.Price, FactorDetails.Takhfif, "
                     "FactorDetails.Tax, FactorDetails.SumPrice, FactorDetails.Details, FactorDetails.TotalPrice, "
                     "Vahed.VahedName FROM FactorDetails LEFT OUTER JOIN Vahed ON Vahed.VahedId = FactorDetails.VahedId "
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

QHash<QString, QString> ReadSellerVariables(int factorTypeId, int factorPrintTypeId) {
  QHash<QString, QString> vars;
  const bool purchase = factorTypeId == 2;
  const bool official = factorPrintTypeId == 1;
  // An unofficial sale carries nothing of the seller; an unofficial purchase only
  // the name, address, telephone, postal code, province and city.
  if (!official && !purchase)
    return vars;
  for (const char *name : {"cFullName", "cAddress", "cPhone", "cCodePosti"})
    vars.insert(QLatin1String(name), TLib::ReadSetting(QLatin1String(name)));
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
    vars.insert(QStringLiteral("cSheba"), TLib::IbanText(TLib::ReadSetting(QStringLiteral("Sheba"))));
    vars.insert(QStringLiteral("cCartNo"), TLib::ReadSetting(QStringLiteral("CartNo")));
  }
  return vars;
}

bool ReadPlaceNames(const QString &cityId, QString *ostanName, QString *cityName) {
  if (cityId.trimmed().isEmpty())
    return false;
  auto query = TLib::RunQuery(QStringLiteral("SELECT City.CityName, Ostan.OstanName FROM City "
                                             "LEFT OUTER JOIN Ostan ON Ostan.OstanId = City.OstanId WHERE City.CityId = ?"),
                              {cityId.trimmed()});
  *cityName = query->isValid() ? query->value(0).toString() : QString();
  *ostanName = query->isValid() ? query->value(1).toString() : QString();
  return true;
}

} // namespace InvoicePrint
