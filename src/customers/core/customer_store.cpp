/*
 * Reads and writes customers for the editor, the list, the search and the customer file. Functions
 * that return a Statement only put together SQL and its bound values and leave the running to the
 * caller; the others run theirs at once. Text searches meet in ContainsCondition(), which chooses
 * between the trigram index and LIKE. InsertPerson() and UpdatePerson() normalise the codes first,
 * then check the national code and write within one transaction, so the check still holds when the
 * row is stored. The RowVersion read by LoadPersonFile() is meant to come back in PersonChanges,
 * where it shows whether somebody else saved in between.
 */
#include "customers/core/customer_store.h"

#include "common/connection.h"
#include "common/fastquery.h"
#include "common/invoicekinds.h"
#include "common/records.h"
#include "common/textchecks.h"
#include "money/core/payments.h"

#include <QSqlQuery>
#include <QStringList>

namespace Customers {

namespace {

// Optional texts left empty are stored as NULL, never as an empty text.
QVariant textOrNull(const QString &text) {
  // A QVariant made from a type alone is null and is bound as NULL, while an empty QString that is
  // not null would be stored as a text.
  return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QVariant orNull(const std::optional<qint64> &value) {
  // A value of 0 is stored as 0; only a missing one becomes NULL.
  return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

// Booleans are kept as 1 and 0.
QVariant orNull(const std::optional<bool> &value) {
  // Keeps three states apart: yes is 1, no is 0, and not chosen is NULL. boolOrNone() reads them
  // back.
  return value ? QVariant(*value ? 1 : 0) : QVariant(QMetaType(QMetaType::Int));
}

// Letters as the index and the records count them (code points, not UTF-16 units).
int letterCount(const QString &text) {
  // A letter outside the basic plane takes two QChars but counts as one here, so size() alone
  // could take a text for longer than the index does.
  return int(text.toUcs4().size());
}

// An index query for "one of the columns contains the text": a phrase in
// double quotes is taken literally by the trigram tokenizer, and a phrase
// matches exactly where its letters stand together in the column.
QString trigramQuery(const QStringList &columns, const QString &text) {
  // Doubling a quote keeps it inside the phrase. The columns PersonFullName and NationalCode with
  // the text a"b give {PersonFullName NationalCode} : "a""b". Without this a typed quote would end
  // the phrase and the rest would be read as query syntax.
  QString phrase = text;
  phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('{') + columns.join(QLatin1Char(' ')) + QLatin1String("} : \"") + phrase +
         QLatin1Char('"');
}

// UTF-8 text: read with QString::fromUtf8.
const char *const kListColumns =
    "SELECT Person.PersonId, Person.PersonGroupId, Person.PersonFullName, Person.NationalCode, Person.Address, "
    "Person.CodePosti, Person.Mobile, Person.Phone, Person.Active, "
    "CASE Person.Active WHEN 1 THEN 'فعال' WHEN 0 THEN 'غیر فعال' ELSE '' END AS ActiveStr "
    "FROM Person";

// An empty Active reads as inactive here, because ELSE takes NULL too, while kListColumns shows an
// empty text for it. The outer join keeps customers that have no group.
const char *const kSearchColumns =
    "SELECT Person.PersonId, PersonGroup.PersonGroupName, Person.PersonFullName, Person.NationalCode, "
    "Person.Active, CASE WHEN Person.Active = 1 THEN 'فعال' ELSE 'غیر فعال' END AS ActiveStr "
    "FROM Person LEFT OUTER JOIN PersonGroup ON Person.PersonGroupId = PersonGroup.PersonGroupId";

} // namespace

// The SELECT must give the id as its first column and the name as its second; the items keep the
// order of the rows.
QVector<Item> ReadItems(const QString &sql, const QVariantList &params) {
  QSqlQuery query = TLib::PrepareAndRun(sql, params);
  QVector<Item> result;
  while (query.next())
    result.append({query.value(0).toLongLong(), query.value(1).toString()});
  return result;
}

// LIKE pattern "contains the text": the typed wildcards are escaped with "\".
QString ContainsPattern(const QString &text) {
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (QChar c : text) {
    // The backslash has to be escaped as well, or a typed one would change the meaning of the
    // letter after it. The text 50%_a becomes %50\%\_a%. The pattern works only in a LIKE that
    // names the backslash in its ESCAPE.
    if (c == u'\\' || c == u'%' || c == u'_')
      escaped += u'\\';
    escaped += c;
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// "Any of the columns contains the text", as a condition on Person with its
// bound values appended to params.
QString ContainsCondition(const QStringList &columns, const QString &text, QVariantList &params) {
  // On a server the same LIKE runs on its own trigram indexes (pg_trgm, one
  // per searched column), which take any length of needle.
  if (TConnectionForm::engine() == DbEngine::SQLite && letterCount(text) >= TrigramMinLength) {
    // One bound value covers all the columns, since their names are part of the query text. The
    // rowid of PersonSearch is taken as the PersonId, so the index has to be kept under the same
    // ids.
    params << trigramQuery(columns, text);
    return QStringLiteral("Person.PersonId IN (SELECT rowid FROM PersonSearch WHERE PersonSearch MATCH ?)");
  }
  // Texts too short for the index come here as well: fewer than three letters make no trigram, and
  // the index would find nothing. Here one value is bound for each column.
  QStringList tests;
  const QString pattern = ContainsPattern(text);
  for (const QString &column : columns) {
    tests << QStringLiteral("Person.%1 LIKE ? ESCAPE '\\'").arg(column);
    params << pattern;
  }
  // The brackets are needed because callers join conditions with AND, which binds more tightly
  // than OR; without them the second column would escape the other filters.
  return tests.size() == 1 ? tests.first() : QLatin1Char('(') + tests.join(QLatin1String(" OR ")) + QLatin1Char(')');
}

// ---- The editor ---------------------------------------------------------------

QVector<Item> Provinces() {
  return ReadItems(QStringLiteral("SELECT OstanId, OstanName FROM Ostan ORDER BY OstanName COLLATE PERSIAN"));
}

QVector<Item> CitiesOf(qint64 ostanId) {
  return ReadItems(QStringLiteral("SELECT CityId, CityName FROM City WHERE OstanId = ? ORDER BY CityName COLLATE PERSIAN"), {ostanId});
}

QString NormalizedDigits(const QString &text) {
  // Stored codes and searched codes both pass through here, which is what lets a plain comparison
  // find them. A change to this form needs the stored rows changed too.
  return TLib::LatinDigits(TLib::TrimBlanks(text));
}

PersonRecord Normalized(PersonRecord p) {
  // p is the function's own copy, so the pointers change that and never the caller's record. Name,
  // address, email and comment stay as they were typed.
  for (QString *field : {&p.NationalCode, &p.SabtNo, &p.CodeEghtesadi, &p.Mobile, &p.Phone, &p.CodePosti})
    *field = NormalizedDigits(*field);
  return p;
}

bool NationalCodeTaken(const QString &nationalCode) {
  // The 0 excludes nobody, on the condition that no customer has the id 0.
  return NationalCodeTakenByOther(nationalCode, 0);
}

InsertResult InsertPerson(const PersonRecord &typed) {
  const PersonRecord p = Normalized(typed);
  Transaction transaction; // takes the write lock before the check and the number
  // Returning here leaves the transaction without a commit, and nothing has been written yet.
  if (NationalCodeTaken(p.NationalCode))
    return {InsertResult::DuplicateNationalCode, 0};
  const qint64 id = TLib::NewMaxKey(QStringLiteral("PersonId"), QStringLiteral("Person"));
  // Every kind other than NaturalPerson counts as legal here. Such a customer is stored without a
  // sex, and a natural person without economic code and registration number, even if the editor
  // still held them.
  const bool legal = p.PersonGroupId != NaturalPerson;
  // The literal 1 makes a new customer active, so the 17 columns take 16 bound values. They follow
  // the order of the columns; a new column needs its mark and its value at the same place.
  TLib::ExecSql(
      QStringLiteral("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Address, CityId, CodePosti, "
                     "Mobile, Phone, Email, NationalCode, CodeEghtesadi, SabtNo, Active, Cmnt, Sex, RasmiOrNot, "
                     "BuyerType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
      {id, p.PersonGroupId, p.PersonFullName, textOrNull(p.Address), orNull(p.CityId), textOrNull(p.CodePosti),
       textOrNull(p.Mobile), textOrNull(p.Phone), textOrNull(p.Email), textOrNull(p.NationalCode),
       textOrNull(legal ? p.CodeEghtesadi : QString()), textOrNull(legal ? p.SabtNo : QString()),
       textOrNull(p.Cmnt), orNull(legal ? std::nullopt : p.Sex), orNull(p.RasmiOrNot), orNull(p.BuyerType)});
  transaction.commit();
  return {InsertResult::Stored, id};
}

// ---- The customer list --------------------------------------------------------

Statement ListStatement(const ListFilter &filter) {
  QStringList conditions;
  QVariantList params;
  // A text without letters adds neither a condition nor a value. Otherwise both are added
  // together, which keeps the values in the order of the ? marks.
  const auto contains = [&](const char *column, const QString &text) {
    if (TLib::CounterStr(text) > 0)
      conditions << ContainsCondition({QLatin1String(column)}, TLib::NormalizeLetters(text), params);
  };
  contains("PersonFullName", filter.name);
  contains("NationalCode", TLib::TrimBlanks(filter.nationalCode));
  contains("Mobile", filter.mobile);
  contains("Phone", filter.phone);
  if (filter.kind) {
    conditions << QStringLiteral("Person.PersonGroupId = ?");
    params << *filter.kind;
  }
  // Left unset, the filter shows customers of either state. Once set it compares with 1 or 0, so a
  // customer whose Active is empty appears under neither.
  if (filter.active) {
    conditions << QStringLiteral("Person.Active = ?");
    params << (*filter.active ? 1 : 0);
  }
  QString sql = QString::fromUtf8(kListColumns);
  // With no filter set there is no WHERE at all, and the list holds every customer.
  if (!conditions.isEmpty())
    sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY Person.PersonId");
  return {sql, params};
}

bool DeletePerson(qint64 personId) {
  Transaction transaction;
  // The number of deleted rows is the answer, so an id that does not exist, or was deleted before,
  // gives false.
  const bool deleted = TLib::ExecSql(QStringLiteral("DELETE FROM Person WHERE PersonId = ?"), {personId}) > 0;
  transaction.commit();
  return deleted;
}

// ---- The customer search ------------------------------------------------------

Statement SearchOpeningStatement() {
  // Only the newest are read (by the key's index) and only they are sorted:
  // the opening costs the same on a file of a thousand or a million customers.
  return {QStringLiteral("SELECT * FROM (") + QString::fromUtf8(kSearchColumns) +
              QStringLiteral(" ORDER BY Person.PersonId DESC LIMIT ?) AS recent "
                             "ORDER BY PersonFullName COLLATE PERSIAN, PersonId"),
          {PickerOpeningRows}};
}

Statement SearchStatement(const QString &text) {
  QVariantList params;
  QString sql = QString::fromUtf8(kSearchColumns);
  // Only an empty text drops the condition and lists everyone. Otherwise one text is looked for in
  // the name and in the national code, and a match in either is enough.
  if (!text.isEmpty())
    sql += QStringLiteral(" WHERE ") +
           ContainsCondition({QStringLiteral("PersonFullName"), QStringLiteral("NationalCode")},
                             TLib::NormalizeLetters(text), params);
  sql += QStringLiteral(" ORDER BY Person.PersonId");
  return {sql, params};
}

// ---- The customer file ---------------------------------------------------------

qint64 SmallestPersonId() {
  // MIN over an empty table is NULL, which turns into 0, so 0 means that there are no customers.
  // LargestPersonId() answers in the same way.
  return TLib::ScalarQuery(QStringLiteral("SELECT MIN(PersonId) FROM Person")).toLongLong();
}

qint64 LargestPersonId() {
  return TLib::ScalarQuery(QStringLiteral("SELECT MAX(PersonId) FROM Person")).toLongLong();
}

namespace {

std::optional<bool> boolOrNone(const QVariant &value) {
  // The null test must come first, because toLongLong() would turn NULL into 0 and "not chosen"
  // into "no".
  if (value.isNull())
    return std::nullopt;
  return value.toLongLong() != 0;
}

} // namespace

std::optional<PersonFile> LoadPersonFile(qint64 personId) {
  // The values below are read by position, so a column added in the middle of this SELECT shifts
  // the numbers after it.
  QSqlQuery q = TLib::PrepareAndRun(
      QStringLiteral("SELECT PersonId, PersonGroupId, PersonFullName, Address, CityId, CodePosti, Mobile, Phone, "
                     "Email, NationalCode, CodeEghtesadi, SabtNo, Active, Cmnt, Sex, RasmiOrNot, BuyerType, RowVersion "
                     "FROM Person WHERE PersonId = ?"),
      {personId});
  if (!q.next())
    return std::nullopt;
  PersonFile file;
  file.PersonId = q.value(0).toLongLong();
  PersonRecord &r = file.record;
  r.PersonGroupId = q.value(1).toLongLong();
  r.PersonFullName = q.value(2).toString();
  r.Address = q.value(3).toString();
  // Without this test a customer with no city would get city 0, which looks like a choice.
  if (!q.value(4).isNull())
    r.CityId = q.value(4).toLongLong();
  r.CodePosti = q.value(5).toString();
  r.Mobile = q.value(6).toString();
  r.Phone = q.value(7).toString();
  r.Email = q.value(8).toString();
  r.NationalCode = q.value(9).toString();
  r.CodeEghtesadi = q.value(10).toString();
  r.SabtNo = q.value(11).toString();
  // An empty Active gives 0 here and so reads as inactive.
  file.Active = q.value(12).toLongLong() == 1;
  r.Cmnt = q.value(13).toString();
  r.Sex = boolOrNone(q.value(14));
  r.RasmiOrNot = boolOrNone(q.value(15));
  if (!q.value(16).isNull())
    r.BuyerType = q.value(16).toLongLong();
  file.RowVersion = q.value(17).toLongLong();
  return file;
}

std::optional<qint64> ProvinceOfCity(qint64 cityId) {
  const QVariant ostan = TLib::ScalarQuery(QStringLiteral("SELECT OstanId FROM City WHERE CityId = ?"), {cityId});
  // An invalid value means that there is no such city, and a null one that the city has no
  // province; callers get the same empty answer for both.
  if (!ostan.isValid() || ostan.isNull())
    return std::nullopt;
  return ostan.toLongLong();
}

bool NationalCodeTakenByOther(const QString &nationalCode, qint64 exceptPersonId) {
  // Stored codes are kept normalised (every save, and the upgrade for older
  // rows), so one indexed comparison finds " 0012345679" and "۰۰۱۲۳۴۵۶۷۹" too.
  const QString code = NormalizedDigits(nationalCode);
  // An empty code is never taken, so any number of customers can go without one.
  if (code.isEmpty())
    return false;
  // The query selects a constant 1, so only whether a row came back matters. The id test lets a
  // customer keep their own code when saved again.
  return TLib::ScalarQuery(QStringLiteral("SELECT 1 FROM Person WHERE NationalCode = ? AND PersonId <> ? LIMIT 1"),
                           {code, exceptPersonId})
      .isValid();
}

UpdateOutcome UpdatePerson(qint64 personId, const PersonChanges &c) {
  Transaction transaction; // the check and the write see the same rows
  qint64 storedKind = 0;
  {
    // The inner block ends this read before the UPDATE runs on the same row; only the kind is
    // carried out of it.
    TLib::FastQuery stored(QStringLiteral("SELECT IFNULL(PersonGroupId, 0), RowVersion FROM Person WHERE PersonId = ?"),
                           {personId});
    if (!stored.next())
      return UpdateOutcome::Missing;
    // If the file was opened at version 4 and another save has made it 5, nothing is written and
    // the caller is told. When no version is passed, the test is skipped and the last save wins.
    if (c.openedRowVersion && stored.intValue(1) != *c.openedRowVersion)
      return UpdateOutcome::ChangedElsewhere;
    storedKind = stored.intValue(0);
  }
  const PersonRecord p = Normalized(c.texts);
  if (NationalCodeTakenByOther(p.NationalCode, personId))
    return UpdateOutcome::DuplicateNationalCode;
  // The kind that will hold after the update decides which fields are dropped, so a kind left out
  // of the changes is taken from the row.
  const qint64 kind = c.PersonGroupId.value_or(storedKind);
  // Two separate tests, because a kind can be neither, such as the 0 read for an empty group. Then
  // nothing is dropped: the economic code, the registration number and the sex are all written.
  const bool legal = kind == LegalEntity;
  const bool natural = kind == NaturalPerson;
  // A choice left out keeps the stored value: "IFNULL(?, column)" with NULL bound.
  QString sql = QStringLiteral(
      "UPDATE Person SET PersonGroupId = IFNULL(?, PersonGroupId), PersonFullName = ?, Address = ?, "
      "CityId = IFNULL(?, CityId), CodePosti = ?, Mobile = ?, Phone = ?, Email = ?, NationalCode = ?, "
      "CodeEghtesadi = ?, SabtNo = ?, Cmnt = ?, RasmiOrNot = IFNULL(?, RasmiOrNot), BuyerType = ?, "
      "RowVersion = RowVersion + 1, ");
  // The legal form of the text has no ? for the sex, so the value must be left out below under the
  // same condition. That makes 15 bound values for a legal entity and 16 for the others, with the
  // id last.
  sql += legal ? QStringLiteral("Sex = NULL") : QStringLiteral("Sex = IFNULL(?, Sex)");
  sql += QStringLiteral(" WHERE PersonId = ?");
  // BuyerType has no IFNULL in the text above, so leaving it out clears the stored one, unlike the
  // group, the city, the official flag and the sex. Texts left empty are cleared too.
  QVariantList params{orNull(c.PersonGroupId),
                      p.PersonFullName,
                      textOrNull(p.Address),
                      orNull(c.CityId),
                      textOrNull(p.CodePosti),
                      textOrNull(p.Mobile),
                      textOrNull(p.Phone),
                      textOrNull(p.Email),
                      textOrNull(p.NationalCode),
                      textOrNull(natural ? QString() : p.CodeEghtesadi),
                      textOrNull(natural ? QString() : p.SabtNo),
                      textOrNull(p.Cmnt),
                      orNull(c.RasmiOrNot),
                      orNull(p.BuyerType)};
  if (!legal)
    params << orNull(c.Sex);
  params << personId;
  TLib::ExecSql(sql, params);
  transaction.commit();
  return UpdateOutcome::Stored;
}

bool ToggleActive(qint64 personId) {
  // An empty Active becomes active. The statement leaves RowVersion alone, and UpdatePerson() does
  // not write Active, so a file opened before the switch can still be saved without undoing it.
  return TLib::ExecSql(
             QStringLiteral("UPDATE Person SET Active = CASE WHEN Active = 1 THEN 0 ELSE 1 END WHERE PersonId = ?"),
             {personId}) > 0;
}

Statement FileInvoicesStatement(qint64 personId) {
  // The %1 is filled with the shared condition for invoices that count in sums. Cancelled is
  // therefore worked out from that rule and not read from the column of the same name; a condition
  // that gives NULL also ends up as 1. An empty Pay shows as unpaid.
  return {
      QStringLiteral(
          "SELECT Factor.FactorId, Factor.FactorNo, Factor.FactorDate, Factor.PersonFullName, "
          "Factor.NaghdPay, "
          "Factor.Pay, Factor.SumPrice, Factor.SumTakhfif, Factor.TotalPrice, Factor.FactorTypeId, "
          "FactorType.FactorTypeName, "
          "FactorPrintType.FactorPrintTypeName, "
          "CASE WHEN Factor.NaghdPay = 1 THEN 'نقدی' ELSE 'غیر نقدی' END AS NaghdPayStr, "
          "CASE WHEN Factor.Pay = 1 THEN 'پرداخت شده' ELSE 'پرداخت نشده' END AS PayStr, "
          "CASE WHEN %1 THEN 0 ELSE 1 END AS Cancelled " // counts in no sum
          "FROM Factor LEFT OUTER JOIN FactorType ON Factor.FactorTypeId = FactorType.FactorTypeId "
          "LEFT OUTER JOIN FactorPrintType ON Factor.FactorPrintTypeId = FactorPrintType.FactorPrintTypeId "
          "WHERE Factor.PersonId = ? ORDER BY Factor.FactorId")
          .arg(InvoiceKinds::CountsSql(QStringLiteral("Factor"))),
      {personId}};
}

Statement FileLinesStatement(qint64 factorId) {
  // The outer join keeps a line whose unit is missing from Vahed; its VahedName is then empty.
  return {QStringLiteral("SELECT d.FactorDetailsId, d.FactorId, d.Row, d.KalaOptionId, d.KalaOptionCode, "
                         "d.KalaOptionName, d.Number, d.VahedId, d.Price, d.Takhfif, d.Tax, d.SumPrice, d.Details, "
                         "d.TotalPrice, Vahed.VahedName FROM FactorDetails d "
                         "LEFT OUTER JOIN Vahed ON d.VahedId = Vahed.VahedId WHERE d.FactorId = ? ORDER BY d.Row"),
          {factorId}};
}

// The alias handed to LeftToPaySql() must be the one in FROM. An empty Pay counts as unpaid and an
// empty Cancelled as not cancelled. A customer with no such sales gives a SUM of NULL, which
// COALESCE turns into 0.
qint64 UnpaidTotal(qint64 personId) {
  // What remains of each sale not paid in full, after its returns and part payments.
  return TLib::ScalarQuery(QStringLiteral("SELECT COALESCE(SUM(") + Money::LeftToPaySql(QStringLiteral("f")) +
                               QStringLiteral("), 0) FROM Factor f WHERE f.PersonId = ? AND f.FactorTypeId = 1 "
                                              "AND COALESCE(f.Pay, 0) <> 1 AND COALESCE(f.Cancelled, 0) = 0"),
                           {personId})
      .toLongLong();
}

// ---- Checks of the editor -------------------------------------------------------

bool NationalCodeLooksValid(qint64 personGroupId, const QString &code, std::optional<qint64> buyerType) {
  // The code is optional, so an empty one passes. After that the buyer type is asked before the
  // group, so its length rule applies whatever group the customer is in.
  if (TLib::CounterStr(code) == 0)
    return true;
  // The tax system's other kinds carry IDs without a published check digit: their lengths.
  if (buyerType == ForeignNational)
    return NormalizedDigits(code).size() == 12;
  if (buyerType == CivilPartnership)
    return NormalizedDigits(code).size() == 11;
  // A group other than NaturalPerson is checked as a company's code, also one that is neither
  // natural nor legal.
  return personGroupId == NaturalPerson ? TLib::CheckCodemeli(code) : TLib::CheckShenaseMelli(code);
}

bool EconomicCodeAcceptable(const QString &code) {
  const QString digits = NormalizedDigits(code);
  // The length is taken after normalising, so blanks around a code of 11 digits do not count.
  // GetNumber() has to give the text back unchanged, which keeps a text of the right length from
  // passing on its length alone.
  return digits.isEmpty() || ((digits.size() == 11 || digits.size() == 14) && TLib::GetNumber(digits) == digits);
}

} // namespace Customers
