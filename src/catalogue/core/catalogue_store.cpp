/*
 * Builds and runs the catalogue's SQL and converts between table rows and records. Functions that
 * return a Statement only pair the SQL with its bound values and leave running it to the caller;
 * the choice lists, GroupOfKala and the Load functions query at once. Optional fields go out
 * through orNull and textOrNull and come back through optionalInt and BoolValue, so an unset field
 * stays NULL over a load and a save. Each insert, and UpdateOption, holds a Transaction that
 * counts only once commit() is reached. The text conversions at the end use no database.
 */
#include "catalogue/core/catalogue_store.h"

#include "catalogue/core/optionlookup.h"
#include "common/connection.h"
#include "common/records.h"
#include "common/textchecks.h"
#include "common/zverror.h"

#include <QSqlQuery>

namespace Catalogue {

namespace {

// The goods search reads what its list shows and hands back: the option's key,
// goods, name and price with the group and goods names. Reading only these
// keeps every keystroke quick on a large catalogue.
const char *const kSearchColumns =
    "SELECT KalaOption.KalaOptionId, KalaOption.KalaId, KalaOption.KalaOptionName, KalaOption.Price, "
    "KalaGroup.KalaGroupName, Kala.KalaName, KalaOption.KalaOptionCode ";

// Runs a two-column query whose first column is the key and second the shown name; the SQL passed
// in must keep that order. No rows give an empty list.
QVector<Item> items(const QString &sql, const QVariantList &params = {}) {
  QSqlQuery query = TLib::PrepareAndRun(sql, params);
  QVector<Item> result;
  while (query.next())
    result.append({query.value(0).toLongLong(), query.value(1).toString()});
  return result;
}

// A typed null QVariant makes the bound column NULL, so "not set" stays distinct from 0.
QVariant orNull(const std::optional<qint64> &value) {
  return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

// Keeps three states: 1, 0 and NULL for a flag that was never set.
QVariant orNull(const std::optional<bool> &value) {
  // Booleans are kept as 1 and 0.
  return value ? QVariant(*value ? 1 : 0) : QVariant(QMetaType(QMetaType::Int));
}

// Optional texts left empty are stored as NULL.
QVariant textOrNull(const QString &text) {
  // LoadOption reads NULL back as an empty text, so the editor side sees no difference.
  return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// Reads a nullable integer column. NULL gives none, and so does content that is not an integer,
// rather than passing for 0.
std::optional<qint64> optionalInt(const QVariant &value) {
  if (value.isNull() || !value.isValid())
    return std::nullopt;
  bool ok = false;
  const qint64 n = value.toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

// LIKE pattern "contains the text": the typed wildcards are escaped with "\".
QString containsPattern(const QString &text) {
  // Example: the text 5%_a becomes %5\%\_a%, where only the outer two percent signs are wildcards.
  // The backslash is escaped too, since it would otherwise act on the character after it. An empty
  // text gives %%, which matches every name that is not NULL. The pattern works only in a
  // statement that says ESCAPE '\'.
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (QChar c : text) {
    if (c == u'\\' || c == u'%' || c == u'_')
      escaped += u'\\';
    escaped += c;
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

// ---- Shown texts ------------------------------------------------------------

std::optional<bool> BoolValue(const QVariant &stored) {
  // NULL is answered before the text is looked at, so none means "never set" while a stored empty
  // text means false.
  if (!stored.isValid() || stored.isNull())
    return std::nullopt;
  const QString text = stored.toString().trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text.isEmpty())
    return false;
  // Other content is read as a number: "1" and "2" are true, "0" and "0.0" are false, and text
  // that is no number is false as well, not none.
  bool ok = false;
  const double n = text.toDouble(&ok);
  return ok && n != 0.0;
}

// A flag that was never set shows as a service, the same reading UpdateOption gives it when it
// compares flags.
QString KalaOrKhadamatStr(const QVariant &kalaOrKhadamat) {
  return BoolValue(kalaOrKhadamat).value_or(false) ? QStringLiteral("کالا") : QStringLiteral("خدمات");
}

QString ActiveStr(const QVariant &active) {
  return BoolValue(active).value_or(false) ? QStringLiteral("فعال") : QStringLiteral("غیر فعال");
}

// ---- The catalogue list -----------------------------------------------------

Statement GroupsStatement() {
  return {QStringLiteral("SELECT * FROM KalaGroup ORDER BY KalaGroupId"), {}};
}

Statement KalasOfGroupStatement(qint64 kalaGroupId) {
  return {QStringLiteral("SELECT Kala.* FROM Kala WHERE KalaGroupId = ? ORDER BY KalaId"), {kalaGroupId}};
}

// The outer join keeps an option that has no unit; its VahedName is then NULL.
Statement OptionsOfKalaStatement(qint64 kalaId) {
  return {QStringLiteral("SELECT KalaOption.*, Vahed.VahedName FROM KalaOption "
                         "LEFT OUTER JOIN Vahed ON KalaOption.VahedId = Vahed.VahedId "
                         "WHERE KalaOption.KalaId = ? ORDER BY KalaOptionId"),
          {kalaId}};
}

// ---- The goods search -------------------------------------------------------

Statement SearchStatement() {
  // Outer joins keep options that have no goods, or whose goods have no group, with NULL names.
  // The sort needs the PERSIAN collation on the connection that runs the statement, and the key as
  // last term settles equal names.
  return {QLatin1String(kSearchColumns) +
              QStringLiteral("FROM KalaOption "
                             "LEFT OUTER JOIN Kala ON KalaOption.KalaId = Kala.KalaId "
                             "LEFT OUTER JOIN KalaGroup ON Kala.KalaGroupId = KalaGroup.KalaGroupId "
                             "ORDER BY Kala.KalaGroupId, KalaOption.KalaOptionName COLLATE PERSIAN, KalaOption.KalaOptionId"),
          {}};
}

Statement SearchStatement(const QString &text) {
  // Only options with goods can match by name, so the goods are read first
  // (each name tested once, not once per option) and their options found by
  // index; an option whose code or barcode is the text is found by its own
  // index and listed first.
  // No code is empty: an empty box must not list the options stored with an empty code.
  const QString normalized = TLib::NormalizeOptionCode(text);
  // Comparing a column with NULL is never true, so for a blank box both code lookups find nothing
  // and the CASE below puts every row in the second rank. Only the name pattern then selects rows.
  const QVariant code = normalized.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(normalized);
  // The five placeholders are filled by position: barcode, code, name pattern, then barcode and
  // code again for the ordering. A change to the SQL must keep the list of values in step. UNION
  // drops duplicates, so an option found both by code and by its goods name is listed once, in the
  // first rank.
  return {QLatin1String(kSearchColumns) +
              QStringLiteral("FROM KalaOption "
                             "LEFT OUTER JOIN Kala ON KalaOption.KalaId = Kala.KalaId "
                             "LEFT OUTER JOIN KalaGroup ON Kala.KalaGroupId = KalaGroup.KalaGroupId "
                             "WHERE KalaOption.KalaOptionId IN ("
                             "SELECT KalaOptionId FROM KalaOption WHERE BarCode = ? "
                             "UNION SELECT KalaOptionId FROM KalaOption WHERE KalaOptionCode = ? "
                             "UNION SELECT o.KalaOptionId FROM Kala k CROSS JOIN KalaOption o ON o.KalaId = k.KalaId "
                             "WHERE k.KalaName LIKE ? ESCAPE '\\') "
                             "ORDER BY CASE WHEN KalaOption.BarCode = ? OR KalaOption.KalaOptionCode = ? THEN 0 ELSE 1 END, "
                             "Kala.KalaGroupId, Kala.KalaName COLLATE PERSIAN, KalaOption.KalaOptionId"),
          {code, code, containsPattern(text), code, code}};
}

// ---- Choice lists -------------------------------------------------------------

QVector<Item> Groups() {
  return items(QStringLiteral("SELECT KalaGroupId, KalaGroupName FROM KalaGroup ORDER BY KalaGroupId"));
}

QVector<Item> KalasByName() {
  return items(QStringLiteral("SELECT KalaId, KalaName FROM Kala ORDER BY KalaName COLLATE PERSIAN"));
}

QVector<Item> KalasOfGroup(qint64 kalaGroupId) {
  return items(QStringLiteral("SELECT KalaId, KalaName FROM Kala WHERE KalaGroupId = ?"), {kalaGroupId});
}

QVector<Item> Units() {
  return items(QStringLiteral("SELECT VahedId, VahedName FROM Vahed ORDER BY VahedId"));
}

// Goods stored without a group give none too, just like goods that do not exist.
std::optional<qint64> GroupOfKala(qint64 kalaId) {
  return optionalInt(
      TLib::ScalarQuery(QStringLiteral("SELECT KalaGroupId FROM Kala WHERE KalaId = ?"), {kalaId}));
}

// ---- Reading one record -----------------------------------------------------

std::optional<KalaGroupRecord> LoadGroup(qint64 kalaGroupId) {
  auto query =
      TLib::RunQuery(QStringLiteral("SELECT KalaGroupId, KalaGroupName FROM KalaGroup WHERE KalaGroupId = ?"),
                     {kalaGroupId});
  // No next() is called here: RunQuery hands the query back already on its first row, so isValid()
  // tells whether a row was found. The other Load functions rely on the same.
  if (!query->isValid())
    return std::nullopt;
  return KalaGroupRecord{query->value(0).toLongLong(), query->value(1).toString()};
}

std::optional<KalaRecord> LoadKala(qint64 kalaId) {
  auto query = TLib::RunQuery(
      QStringLiteral("SELECT KalaId, KalaGroupId, KalaName FROM Kala WHERE KalaId = ?"), {kalaId});
  if (!query->isValid())
    return std::nullopt;
  // The record's group key is a plain integer, so goods stored with a NULL group load with
  // KalaGroupId 0.
  return KalaRecord{query->value(0).toLongLong(), query->value(1).toLongLong(), query->value(2).toString()};
}

std::optional<KalaOptionRecord> LoadOption(qint64 kalaOptionId) {
  auto query =
      TLib::RunQuery(QStringLiteral("SELECT KalaOptionId, KalaOptionName, KalaId, KalaOptionCode, Price, "
                                    "Details, Number, BarCode, TaxCode, KalaOrKhadamat, VahedId, Active, TaxRate, MinNumber "
                                    "FROM KalaOption WHERE KalaOptionId = ?"),
                     {kalaOptionId});
  if (!query->isValid())
    return std::nullopt;
  // The column numbers follow the SELECT list above, not the order of the struct: MinNumber stands
  // beside Number in the record but is read last. A column added in the middle of the list shifts
  // every number after it.
  KalaOptionRecord r;
  r.KalaOptionId = query->value(0).toLongLong();
  r.KalaOptionName = query->value(1).toString();
  r.KalaId = optionalInt(query->value(2));
  r.KalaOptionCode = query->value(3).toString();
  r.Price = query->value(4).toLongLong();
  r.Details = query->value(5).toString();
  // Stock stays optional, because none (not kept) and 0 (sold out) are different answers; a NULL
  // price, by contrast, reads as 0.
  r.Number = optionalInt(query->value(6));
  r.BarCode = query->value(7).toString();
  r.TaxCode = query->value(8).toString();
  r.KalaOrKhadamat = BoolValue(query->value(9));
  r.VahedId = optionalInt(query->value(10));
  r.Active = BoolValue(query->value(11));
  r.TaxRate = query->value(12).toString();
  r.MinNumber = optionalInt(query->value(13));
  return r;
}

// ---- Writing ----------------------------------------------------------------
// The key is read and the row inserted in one transaction, so two programs on
// the same file cannot take the same key.

qint64 InsertGroup(const QString &kalaGroupName) {
  // The transaction must be open before NewMaxKey reads the largest key. If the insert throws,
  // commit() is never reached and no key is returned.
  Transaction transaction;
  const qint64 id = TLib::NewMaxKey(QStringLiteral("KalaGroupId"), QStringLiteral("KalaGroup"));
  TLib::ExecSql(QStringLiteral("INSERT INTO KalaGroup (KalaGroupId, KalaGroupName) VALUES (?, ?)"),
                {id, kalaGroupName});
  transaction.commit();
  return id;
}

void UpdateGroup(const KalaGroupRecord &group) {
  TLib::UpdateOne(QStringLiteral("UPDATE KalaGroup SET KalaGroupName = ? WHERE KalaGroupId = ?"),
            {group.KalaGroupName, group.KalaGroupId});
}

// Works as InsertGroup does. The group key is not checked here, so a wrong one is for the database
// to refuse.
qint64 InsertKala(qint64 kalaGroupId, const QString &kalaName) {
  Transaction transaction;
  const qint64 id = TLib::NewMaxKey(QStringLiteral("KalaId"), QStringLiteral("Kala"));
  TLib::ExecSql(QStringLiteral("INSERT INTO Kala (KalaId, KalaGroupId, KalaName) VALUES (?, ?, ?)"),
                {id, kalaGroupId, kalaName});
  transaction.commit();
  return id;
}

void UpdateKala(const KalaRecord &kala) {
  TLib::UpdateOne(QStringLiteral("UPDATE Kala SET KalaGroupId = ?, KalaName = ? WHERE KalaId = ?"),
            {kala.KalaGroupId, kala.KalaName, kala.KalaId});
}

namespace {
// The option's columns after its key, in the order of the statements below.
QVariantList optionValues(const KalaOptionRecord &o) {
  // InsertOption and UpdateOption share this list of 13 values, so a new column has to be added at
  // the same place here and in both statements. The name and the price are bound as they are; the
  // other fields turn into NULL when unset or empty.
  return {o.KalaOptionName,
          orNull(o.KalaId),
          textOrNull(o.KalaOptionCode),
          o.Price,
          textOrNull(o.Details),
          orNull(o.Number),
          textOrNull(o.BarCode),
          textOrNull(o.TaxCode),
          orNull(o.KalaOrKhadamat),
          orNull(o.VahedId),
          orNull(o.Active),
          textOrNull(o.TaxRate),
          orNull(o.MinNumber)};
}
} // namespace

// The new key goes in front of the 13 shared values, which fills the 14 placeholders.
// option.KalaOptionId is not read.
qint64 InsertOption(const KalaOptionRecord &option) {
  Transaction transaction;
  const qint64 id = TLib::NewMaxKey(QStringLiteral("KalaOptionId"), QStringLiteral("KalaOption"));
  TLib::ExecSql(
      QStringLiteral("INSERT INTO KalaOption (KalaOptionId, KalaOptionName, KalaId, KalaOptionCode, Price, "
                     "Details, Number, BarCode, TaxCode, KalaOrKhadamat, VahedId, Active, TaxRate, MinNumber) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      QVariantList{id} + optionValues(option));
  transaction.commit();
  return id;
}

OptionUpdate UpdateOption(const KalaOptionRecord &option) {
  Transaction transaction; // the flag read and the write see the same lines
  // IFNULL makes a stored NULL count as a service, and value_or(false) below does the same for the
  // new flag. Going from "never set" to "service" is therefore no change of kind and is allowed
  // even for an option in use.
  const QVariant stored = TLib::ScalarQuery(
      QStringLiteral("SELECT IFNULL(KalaOrKhadamat, 0) = 1 FROM KalaOption WHERE KalaOptionId = ?"),
      {option.KalaOptionId});
  // The tests run from cheap to costly: FactorDetails is looked at only when the kind really
  // changes, and LIMIT 1 stops at the first invoice line. If the option no longer exists, stored
  // is invalid, the check is skipped and UpdateOne reports the missing record. Returning here
  // leaves the transaction uncommitted, with nothing written yet.
  if (stored.isValid() && stored.toBool() != option.KalaOrKhadamat.value_or(false) &&
      TLib::ScalarQuery(QStringLiteral("SELECT 1 FROM FactorDetails WHERE KalaOptionId = ? LIMIT 1"),
                        {option.KalaOptionId})
          .isValid())
    return OptionUpdate::KindInUse;
  // The key is appended last because its placeholder is in the WHERE clause, after the 13 SET
  // values.
  TLib::UpdateOne(
      QStringLiteral("UPDATE KalaOption SET KalaOptionName = ?, KalaId = ?, KalaOptionCode = ?, Price = ?, "
                     "Details = ?, Number = ?, BarCode = ?, TaxCode = ?, KalaOrKhadamat = ?, VahedId = ?, "
                     "Active = ?, TaxRate = ?, MinNumber = ? WHERE KalaOptionId = ?"),
      optionValues(option) + QVariantList{option.KalaOptionId});
  transaction.commit();
  return OptionUpdate::Stored;
}

// No dependent rows are looked for here or in the two deletes below, so a caller must be ready for
// the ZvError of a refused delete.
void DeleteGroup(qint64 kalaGroupId) {
  TLib::DeleteRecord(QStringLiteral("KalaGroup"), QStringLiteral("KalaGroupId"), kalaGroupId);
}

void DeleteKala(qint64 kalaId) {
  TLib::DeleteRecord(QStringLiteral("Kala"), QStringLiteral("KalaId"), kalaId);
}

void DeleteOption(qint64 kalaOptionId) {
  TLib::DeleteRecord(QStringLiteral("KalaOption"), QStringLiteral("KalaOptionId"), kalaOptionId);
}

// ---- Editor texts to values -------------------------------------------------

namespace {
// Only builds the error; the callers throw it. They pass the text as typed, not the cleaned one,
// so the message quotes what the user sees in the box.
ZvError notAnInteger(const QString &text) {
  return ZvError(ZvErrorClass::Convert, QStringLiteral("'%1' عدد صحیح معتبری نیست.").arg(text));
}
} // namespace

// An empty box is an error here, since a price has no "none" state, unlike the stock in
// StockFromText.
qint64 PriceFromText(const QString &text) {
  const QString digits = TLib::PriceToString(text);
  bool ok = false;
  const qint64 value = digits.toLongLong(&ok, 10);
  if (!ok)
    throw notAnInteger(text);
  return value;
}

// Blank text means that no stock is kept. Signs are accepted, so "-3" gives -3, while "12.5"
// throws.
std::optional<qint64> StockFromText(const QString &text) {
  const QString trimmed = TLib::TrimBlanks(text);
  if (trimmed.isEmpty())
    return std::nullopt;
  bool ok = false;
  const qint64 value = trimmed.toLongLong(&ok, 10);
  if (!ok)
    throw notAnInteger(text);
  return value;
}

// Unlike the two functions above, this one never throws: "12" gives 12, while "" and "12a" give
// none, so the caller has to handle a missing key.
std::optional<qint64> KeyFromText(const QString &text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok, 10);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace Catalogue
