/*
 * Reads the Setting table into a map and writes chosen keys back to it. The save functions all end
 * in StoreValues, which writes its rows in one transaction. A tax rate is normalised on the way
 * and a bad one throws before anything is written, but SaveParticulars stores its fields as given,
 * so a typed IBAN has to pass through NormalizeSheba first.
 */
#include "maintenance/core/settingsstore.h"

#include "common/connection.h"
#include "common/records.h"
#include "common/taxrate.h"
#include "common/textchecks.h"
#include "common/zverror.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace SettingsStore {

QMap<QString, QString> ReadAll() {
  QMap<QString, QString> values;
  QSqlQuery query = TLib::PrepareAndRun(QStringLiteral("SELECT SettingName, SettingValue FROM Setting"));
  // Should a name occur twice, the row read last wins, since insert replaces the earlier value.
  while (query.next())
    values.insert(query.value(0).toString(), query.value(1).toString());
  return values;
}

QVector<QPair<QString, QString>> ParticularsRows(const Particulars &p) {
  // Only exactly "2" counts as a legal entity; an empty or unknown group also blanks cSabtNo
  // below.
  const bool legal = p.personGroup == QLatin1String(kLegalEntity);
  return {
      {QStringLiteral("cFullName"), p.fullName},
      {QStringLiteral("cPersonGroup"), p.personGroup},
      {QStringLiteral("cNationalCode"), p.nationalCode},
      // A natural person has no registration number: an old one of a former legal
      // entity would print. The economic code is kept: the tax system needs it.
      {QStringLiteral("cSabtNo"), legal ? p.sabtNo : QString()},
      {QStringLiteral("cCodeEghtesadi"), p.codeEghtesadi},
      {QStringLiteral("cMobile"), p.mobile},
      {QStringLiteral("cPhone"), p.phone},
      {QStringLiteral("CartNo"), p.cartNo},
      {QStringLiteral("cAddress"), p.address},
      {QStringLiteral("cCodePosti"), p.codePosti},
      {QStringLiteral("cOstan"), p.ostan},
      {QStringLiteral("cCity"), p.city},
      {QStringLiteral("Sheba"), p.sheba},
  };
}

void StoreValues(const QVector<QPair<QString, QString>> &rows) {
  Transaction transaction;
  for (const auto &row : rows) {
    const qint64 updated = TLib::ExecSql(QStringLiteral("UPDATE Setting SET SettingValue = ? WHERE SettingName = ?"),
                                         {row.second, row.first});
    // A key whose row is missing gets one: a value the user saved is never dropped.
    if (updated == 0)
      TLib::ExecSql(QStringLiteral("INSERT INTO Setting (SettingName, SettingValue) VALUES (?, ?)"),
                    {row.first, row.second});
  }
  // Reached only when every row was written: an exception from ExecSql leaves the function before
  // the commit.
  transaction.commit();
}

void SaveParticulars(const Particulars &particulars) {
  StoreValues(ParticularsRows(particulars));
}

void SaveShowBackupDialog(bool ask) {
  StoreValues({{QStringLiteral("ShowGetBackupDialog"), ask ? QStringLiteral("1") : QStringLiteral("0")}});
}

std::optional<QString> NormalizeTax(const QString &typed) {
  const std::optional<TLib::TaxRate> rate = TLib::ParseTaxRate(typed);
  if (!rate)
    return std::nullopt;
  return TLib::TaxRateText(*rate);
}

void SaveTax(const QString &typed) {
  const std::optional<QString> tax = NormalizeTax(typed);
  if (!tax)
    throw ZvError(ZvErrorClass::Convert, QStringLiteral("'%1' is not a tax rate from 0 to 100").arg(typed));
  StoreValues({{QStringLiteral("TaxValue"), *tax}});
}

// Blanks go before the prefix test, so " I R 12" still loses its "IR". Typing "IR" alone counts as
// none given and returns an empty text, which callers must tell apart from nullopt, the refusal.
std::optional<QString> NormalizeSheba(const QString &typed) {
  QString text = TLib::LatinDigits(typed);
  text.remove(QRegularExpression(QStringLiteral("\\s")));
  if (text.startsWith(QLatin1String("IR"), Qt::CaseInsensitive))
    text = text.mid(2);
  if (text.isEmpty())
    return text; // none given
  if (!ShebaValid(text))
    return std::nullopt;
  return text;
}

bool ShebaValid(const QString &digits) {
  static const QRegularExpression shape(QStringLiteral("^[0-9]{24}$"));
  if (!shape.match(digits).hasMatch())
    return false;
  // The country code and check digits go to the end, letters as numbers (I = 18, R = 27).
  const QString rearranged = digits.mid(2) + QStringLiteral("1827") + digits.left(2);
  // The 22 remaining digits, 1827 and the 2 check digits make a 28-digit number, too long for a
  // 64-bit integer. The remainder is therefore carried digit by digit and the step never exceeds
  // 96 * 10 + 9 = 969.
  int remainder = 0;
  for (const QChar c : rearranged)
    remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
  return remainder == 1;
}

} // namespace SettingsStore
