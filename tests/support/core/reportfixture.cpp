/*
 * Builds a program folder and database from which invoices can be printed, and changes stored
 * invoices into edge cases. addInvoice() writes the header with zero totals, then the lines, then
 * the sums back into the header, after ensureCatalogue() has put in the one buyer and one article
 * that invoices refer to. addHardInvoice() starts from such an invoice and rewrites it, and
 * setSingleLineTotal() does the same to an existing one by its FactorId. Both keep the header's
 * totals in step with the lines, as any further change here must.
 */
#include "reportfixture.h"

#include "common/pictures.h"
#include "common/records.h"
#include "common/settings.h"
#include "report/core/reportpaint.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

// m_db is made in the initializer list because folder(), used throughout the body, reads from it.
ReportFixture::ReportFixture() : m_db(std::make_unique<TestDb>()) {
  Report::installReportFonts(sourcePath(QStringLiteral("resources/fonts")));
  // QFile::copy does not create missing folders, so both targets must exist before the copies
  // below.
  QDir(folder()).mkpath(QStringLiteral("Files/Reports"));
  QDir(folder()).mkpath(QStringLiteral("Tools/Font"));
  for (const char *font : {"Vazirmatn-Regular.ttf", "Vazirmatn-Bold.ttf"})
    QFile::copy(sourcePath(QStringLiteral("resources/fonts/")) + QLatin1String(font),
                QDir(folder()).filePath(QStringLiteral("Tools/Font/")) + QLatin1String(font));
  const QDir shipped(sourcePath(QStringLiteral("resources/reports")));
  for (const QString &name : shipped.entryList({QStringLiteral("*.fr3")}, QDir::Files))
    if (!QFile::copy(shipped.filePath(name), QDir(reportsFolder()).filePath(name)))
      throw std::runtime_error("cannot copy the templates");
}

QString ReportFixture::reportsFolder() const { return QDir(folder()).filePath(QStringLiteral("Files/Reports")); }

// cCity is 463, the same city that the catalogue's buyer has and that addInvoice() uses by
// default, so seller and buyer share a city unless a test passes another.
void ReportFixture::fillSettings(bool withLogo) {
  const QList<QPair<const char *, QString>> values{
      {"cFullName", QStringLiteral("فروشگاه لوازم اداري پارسيان")},
      {"cNationalCode", QStringLiteral("10320456789")},
      {"cSabtNo", QStringLiteral("458712")},
      {"cCodeEghtesadi", QStringLiteral("411122223333")},
      {"cMobile", QStringLiteral("09121234567")},
      {"cPhone", QStringLiteral("021-88776655")},
      {"cAddress", QStringLiteral("خيابان ولي‌عصر، كوچه ياس، پلاك 12")},
      {"cCodePosti", QStringLiteral("1415913311")},
      {"cOstan", QStringLiteral("24")},
      {"cCity", QStringLiteral("463")},
      {"Sheba", QStringLiteral("IR820540102680020817909002")},
      {"CartNo", QStringLiteral("6037-9918-1234-5678")},
  };
  for (const auto &v : values)
    TLib::WriteSetting(QLatin1String(v.first), v.second);
  if (withLogo) {
    QFile logo(sourcePath(QStringLiteral("resources/pictures/logo.png")));
    if (!logo.open(QIODevice::ReadOnly) ||
        !TLib::SavePic(logo.readAll(), QStringLiteral("Setting"), QStringLiteral("BINARYVALUE"),
                       QStringLiteral("SettingName"), QStringLiteral("CompanyLogo")))
      throw std::runtime_error("cannot store the logo");
  }
}

// The fixed ids may be inserted only once per database, which m_catalogue ensures. Group 1 is
// inserted only where it is absent, since the copied database may already hold it.
void ReportFixture::ensureCatalogue() {
  if (m_catalogue)
    return;
  TLib::ExecSql(QStringLiteral("INSERT INTO PersonGroup (PersonGroupId, PersonGroupName) SELECT 1, 'حقيقي' "
                               "WHERE NOT EXISTS (SELECT 1 FROM PersonGroup WHERE PersonGroupId = 1)"));
  TLib::ExecSql(QStringLiteral("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, CityId) VALUES (1, 1, ?, 463)"),
                {QStringLiteral("شركت بازرگاني آرمان تجارت")});
  TLib::ExecSql(QStringLiteral("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (1, 'لوازم التحرير')"));
  TLib::ExecSql(QStringLiteral("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (1, 1, 'كاغذ')"));
  // addInvoice() repeats option 1, code P-1001 and unit 1627 as literals in its lines, so a change
  // here has to be made there too.
  TLib::ExecSql(QStringLiteral("INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, KalaOptionCode, Price, "
                               "VahedId, Active) VALUES (1, 'A4 80 گرمي', 1, 'P-1001', 1250000, 1627, 1)"));
  m_catalogue = true;
}

// Ids come from a counter starting at 1, so the first invoice has FactorId 1 and FactorNo 1401.
// With lines = 0 only a header with zero totals is stored.
qint64 ReportFixture::addInvoice(int factorTypeId, int factorPrintTypeId, int lines, const QString &cityId,
                                 const QString &factorDate) {
  ensureCatalogue();
  const qint64 id = m_nextFactor++;
  // The four totals are 0 for now and are filled in after the loop. An empty cityId is bound as
  // NULL, not as an empty string.
  TLib::ExecSql(QStringLiteral("INSERT INTO Factor (FactorId, FactorTypeId, FactorPrintTypeId, FactorDate, PersonId, "
                               "PersonFullName, SabtNo, CodeEghtesadi, Address, CityId, CodePosty, NationalCode, Mobile, "
                               "Phone, NaghdPay, SumPrice, Cmnt, SumTakhfif, SumTax, RowNumber, TotalPrice, FactorNo, Pay) "
                               "VALUES (?, ?, ?, ?, 1, ?, '12345', '411199998888', ?, ?, '1966734511', '10101234567', "
                               "'09351112233', '021-22334455', 1, ?, ?, ?, ?, ?, ?, ?, 0)"),
                {id, factorTypeId, factorPrintTypeId, factorDate, QStringLiteral("شركت بازرگاني آرمان تجارت"),
                 QStringLiteral("تهران، ميدان ونك، برج آفتاب، طبقه 4"), cityId.isEmpty() ? QVariant() : QVariant(cityId),
                 0, QStringLiteral("تحويل در محل خريدار"), 0, 0, lines, 0, 1400 + id});
  qint64 sum = 0, takhfif = 0, tax = 0, total = 0;
  for (int row = 1; row <= lines; ++row) {
    // Row 3 with print type 1: price 1295000, number 4, sum 5180000, discount 50000, tax 513000,
    // total 5643000. Row 1 has no discount: 1265000 times 2 is 2530000, plus tax 253000 makes
    // 2783000.
    const qint64 price = 1250000 + qint64(row) * 15000;
    // Runs 2, 3, 4, 1 and then starts over.
    const int number = 1 + row % 4;
    const qint64 sumPrice = price * number;
    const qint64 discount = row % 3 == 0 ? 50000 : 0;
    // A tenth of the amount after discount, for print type 1 only. The division loses nothing, as
    // prices and discounts are multiples of 5000 and 50000 and each product here is a multiple of
    // 10 or is reduced by one, so tax stays exact for even amounts.
    const qint64 lineTax = factorPrintTypeId == 1 ? (sumPrice - discount) / 10 : 0;
    const qint64 lineTotal = sumPrice - discount + lineTax;
    sum += sumPrice;
    takhfif += discount;
    tax += lineTax;
    total += lineTotal;
    // m_nextLine runs on across invoices to keep FactorDetailsId unique, while Row starts at 1 in
    // each invoice; later updates pick lines by Row.
    TLib::ExecSql(QStringLiteral("INSERT INTO FactorDetails (FactorDetailsId, FactorId, Row, KalaOptionId, KalaOptionCode, "
                                 "KalaOptionName, Number, VahedId, Price, Takhfif, Tax, SumPrice, Details, TotalPrice) "
                                 "VALUES (?, ?, ?, 1, 'P-1001', 'كاغذ', ?, 1627, ?, ?, ?, ?, ?, ?)"),
                  {m_nextLine++, id, row, number, price, discount, lineTax, sumPrice,
                   QStringLiteral("كاغذ A4 80 گرمي، بسته %1 برگي").arg(row * 100), lineTotal});
  }
  TLib::ExecSql(QStringLiteral("UPDATE Factor SET SumPrice = ?, SumTakhfif = ?, SumTax = ?, TotalPrice = ? WHERE FactorId = ?"),
                {sum, takhfif, tax, total, id});
  return id;
}

// Leaves only row 1, with number 1 and neither discount nor tax, so price, sum and total are all
// the given value. The invoice must have a row 1; without one only the header would change.
void ReportFixture::setSingleLineTotal(qint64 factorId, qint64 total) {
  TLib::ExecSql(QStringLiteral("DELETE FROM FactorDetails WHERE FactorId = ? AND Row > 1"), {factorId});
  TLib::ExecSql(QStringLiteral("UPDATE FactorDetails SET Number = 1, Price = ?, SumPrice = ?, Takhfif = 0, Tax = 0, "
                               "TotalPrice = ? WHERE FactorId = ?"),
                {total, total, total, factorId});
  TLib::ExecSql(QStringLiteral("UPDATE Factor SET SumPrice = ?, TotalPrice = ?, SumTax = 0, SumTakhfif = 0 WHERE FactorId = ?"),
                {total, total, factorId});
}

QString ReportFixture::longName() {
  return QStringLiteral("شركت توليدي بازرگاني و خدمات فني مهندسي پيشداد صنعت آرمان تجارت پارس شرق با مسئوليت محدود");
}

QString ReportFixture::longAddress() {
  return QStringLiteral("استان خراسان رضوي، شهرستان مشهد، بخش مركزي، بلوار وكيل آباد، نبش وكيل آباد ۲۴، "
                        "مجتمع تجاري و اداري ستاره شرق، طبقه سوم، واحد ۳۱۲، روبروي پارك ملت، "
                        "جنب بانك ملي شعبه مركزي، ساختمان شماره ۸ با سردر آبي رنگ");
}

// The order matters: addInvoice() first creates the buyer and the nine lines that the updates
// below change, and the header's totals are recomputed last.
qint64 ReportFixture::addHardInvoice(int factorTypeId, int factorPrintTypeId) {
  const qint64 id = addInvoice(factorTypeId, factorPrintTypeId, 9);
  TLib::ExecSql(QStringLiteral("INSERT INTO PersonGroup (PersonGroupId, PersonGroupName) SELECT 2, 'حقوقي' "
                               "WHERE NOT EXISTS (SELECT 1 FROM PersonGroup WHERE PersonGroupId = 2)"));
  // This changes the shared buyer, so invoices added earlier to the same database now belong to a
  // buyer of group 2 as well.
  TLib::ExecSql(QStringLiteral("UPDATE Person SET PersonGroupId = 2 WHERE PersonId = 1"));
  // left() cuts to at most 100 and 250 characters, so a test that looks for the printed text has
  // to cut longName() and longAddress() the same way.
  TLib::ExecSql(QStringLiteral("UPDATE Factor SET PersonFullName = ?, Address = ?, NaghdPay = 0 WHERE FactorId = ?"),
                {longName().left(100), longAddress().left(250), id});
  TLib::ExecSql(QStringLiteral("UPDATE FactorDetails SET Details = NULL WHERE FactorId = ? AND Row <> 3"), {id});
  // Line 2: a 14-digit amount.
  const qint64 price = 12345678901234;
  // For print type 1 integer division gives 1234567890123, and the line total becomes
  // 13580246791357, still 14 digits. Such amounts need qint64.
  const qint64 tax = factorPrintTypeId == 1 ? price / 10 : 0;
  TLib::ExecSql(QStringLiteral("UPDATE FactorDetails SET Number = 1, Price = ?, SumPrice = ?, Takhfif = 0, Tax = ?, "
                               "TotalPrice = ? WHERE FactorId = ? AND Row = 2"),
                {price, price, tax, price + tax, id});
  TLib::ExecSql(QStringLiteral("UPDATE Factor SET SumPrice = (SELECT SUM(SumPrice) FROM FactorDetails WHERE FactorId = ?), "
                               "SumTax = (SELECT SUM(Tax) FROM FactorDetails WHERE FactorId = ?), "
                               "TotalPrice = (SELECT SUM(TotalPrice) FROM FactorDetails WHERE FactorId = ?) WHERE FactorId = ?"),
                {id, id, id, id});
  return id;
}
