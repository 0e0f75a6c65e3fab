#include "customers/core/customer_store.h"

#include "common/connection.h"
#include "common/records.h"
#include "common/textchecks.h"

#include <QSqlQuery>
#include <QStringList>

namespace Customers {

namespace {

QVector<Item> items(const QString &sql, const QVariantList &params = {}) {
  QSqlQuery query = TLib::PrepareAndRun(sql, params);
  QVector<Item> result;
  while (query.next())
    result.append({query.value(0).toLongLong(), query.value(1).toString()});
  return result;
}

// Optional texts left empty are stored as NULL, never as an empty text.
QVariant textOrNull(const QString &text) {
  return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QVariant orNull(const std::optional<qint64> &value) {
  return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

// Booleans are kept as 1 and 0.
QVariant orNull(const std::optional<bool> &value) {
  return value ? QVariant(*value ? 1 : 0) : QVariant(QMetaType(QMetaType::Int));
}

// Letters as the index and the records count them (code points, not UTF-16 units).
int letterCount(const QString &text) {
  return int(text.toUcs4().size());
}

// LIKE pattern "contains the text": the typed wildcards are escaped with "\".
QString containsPattern(const QString &text) {
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (QChar c : text) {
    if (c == u'\\' || c == u'%' || c == u'_')
      escaped += u'\\';
    escaped += c;
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// An index query for "one of the columns contains the text": a phrase in
// double quotes is taken literally by the trigram tokenizer, and a phrase
// matches exactly where its letters stand together in the column.
QString trigramQuery(const QStringList &columns, const QString &text) {
  QString phrase = text;
  phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('{') + columns.join(QLatin1Char(' ')) + QLatin1String("} : \"") + phrase +
         QLatin1Char('"');
}

// "Any of the columns contains the text", as a condition on Person with its
// bound values appended to params.
QString containsCondition(const QStringList &columns, const QString &text, QVariantList &params) {
  if (letterCount(text) >= TrigramMinLength) {
    params << trigramQuery(columns, text);
    return QStringLiteral("Person.PersonId IN (SELECT rowid FROM PersonSearch WHERE PersonSearch MATCH ?)");
  }
  QStringList tests;
  const QString pattern = containsPattern(text);
  for (const QString &column : columns) {
    tests << QStringLiteral("Person.%1 LIKE ? ESCAPE '\\'").arg(column);
    params << pattern;
  }
  return tests.size() == 1 ? tests.first() : QLatin1Char('(') + tests.join(QLatin1String(" OR ")) + QLatin1Char(')');
}

// UTF-8 text: read with QString::fromUtf8.
const char *const kListColumns =
    "SELECT Person.PersonId, Person.PersonGroupId, Person.PersonFullName, Person.NationalCode, Person.Address, "
    "Person.CodePosti, Person.Mobile, Person.Phone, Person.Active, "
    "CASE Person.Active WHEN 1 THEN 'فعال' WHEN 0 THEN 'غیر فعال' ELSE '' END AS ActiveStr "
    "FROM Person";

const char *const kSearchColumns =
    "SELECT Person.PersonId, PersonGroup.PersonGroupName, Person.PersonFullName, Person.NationalCode, "
    "Person.Active, CASE WHEN Person.Active = 1 THEN 'فعال' ELSE 'غیر فعال' END AS ActiveStr "
    "FROM Person LEFT OUTER JOIN PersonGroup ON Person.PersonGroupId = PersonGroup.PersonGroupId";

} // namespace

// ---- The editor ---------------------------------------------------------------

QVector<Item> Provinces() {
  return items(QStringLiteral("SELECT OstanId, OstanName FROM Ostan ORDER BY OstanName"));
}

QVector<Item> CitiesOf(qint64 ostanId) {
  return items(QStringLiteral("SELECT CityId, CityName FROM City WHERE OstanId = ? ORDER BY CityName"), {ostanId});
}

bool NationalCodeTaken(const QString &nationalCode) {
  if (TLib::CounterStr(nationalCode) == 0)
    return false;
  return TLib::ScalarQuery(QStringLiteral("SELECT 1 FROM Person WHERE NationalCode = ? "
                                          "AND NationalCode IS NOT NULL AND TRIM(NationalCode) <> '' LIMIT 1"),
                           {nationalCode})
      .isValid();
}

InsertResult InsertPerson(const PersonRecord &p) {
  Transaction transaction; // takes the write lock before the check and the number
  if (NationalCodeTaken(p.NationalCode))
    return {InsertResult::DuplicateNationalCode, 0};
  const qint64 id = TLib::NewMaxKey(QStringLiteral("PersonId"), QStringLiteral("Person"));
  const bool legal = p.PersonGroupId != NaturalPerson;
  TLib::ExecSql(
      QStringLiteral("INSERT INTO Person (PersonId, PersonGroupId, PersonFullName, Address, CityId, CodePosti, "
                     "Mobile, Phone, Email, NationalCode, CodeEghtesadi, SabtNo, Active, Cmnt, Sex, RasmiOrNot) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
      {id, p.PersonGroupId, p.PersonFullName, textOrNull(p.Address), orNull(p.CityId), textOrNull(p.CodePosti),
       textOrNull(p.Mobile), textOrNull(p.Phone), textOrNull(p.Email), textOrNull(p.NationalCode),
       textOrNull(legal ? p.CodeEghtesadi : QString()), textOrNull(legal ? p.SabtNo : QString()),
       textOrNull(p.Cmnt), orNull(legal ? std::nullopt : p.Sex), orNull(p.RasmiOrNot)});
  transaction.commit();
  return {InsertResult::Stored, id};
}

// ---- The customer list --------------------------------------------------------

Statement ListStatement(const ListFilter &filter) {
  QStringList conditions;
  QVariantList params;
  const auto contains = [&](const char *column, const QString &text) {
    if (TLib::CounterStr(text) > 0)
      conditions << containsCondition({QLatin1String(column)}, TLib::NormalizeLetters(text), params);
  };
  contains("PersonFullName", filter.name);
  contains("NationalCode", TLib::TrimBlanks(filter.nationalCode));
  contains("Mobile", filter.mobile);
  contains("Phone", filter.phone);
  if (filter.kind) {
    conditions << QStringLiteral("Person.PersonGroupId = ?");
    params << *filter.kind;
  }
  if (filter.active) {
    conditions << QStringLiteral("Person.Active = ?");
    params << (*filter.active ? 1 : 0);
  }
  QString sql = QString::fromUtf8(kListColumns);
  if (!conditions.isEmpty())
    sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY Person.PersonId");
  return {sql, params};
}

bool DeletePerson(qint64 personId) {
  Transaction transaction;
  QSqlQuery query = TLib::PrepareAndRun(QStringLiteral("DELETE FROM Person WHERE PersonId = ?"), {personId});
  const bool deleted = query.numRowsAffected() > 0;
  query.finish();
  transaction.commit();
  return deleted;
}

// ---- The customer search ------------------------------------------------------

Statement SearchOpeningStatement() {
  return {QString::fromUtf8(kSearchColumns) + QStringLiteral(" ORDER BY Person.PersonFullName, Person.PersonId"), {}};
}

Statement SearchStatement(const QString &text) {
  QVariantList params;
  QString sql = QString::fromUtf8(kSearchColumns);
  if (!text.isEmpty())
    sql += QStringLiteral(" WHERE ") +
           containsCondition({QStringLiteral("PersonFullName"), QStringLiteral("NationalCode")},
                             TLib::NormalizeLetters(text), params);
  sql += QStringLiteral(" ORDER BY Person.PersonId");
  return {sql, params};
}

// ---- Checks of the editor -------------------------------------------------------

bool NationalCodeLooksValid(qint64 personGroupId, const QString &code) {
  if (TLib::CounterStr(code) == 0)
    return true;
  return personGroupId == NaturalPerson ? TLib::CheckCodemeli(code) : TLib::CheckShenaseMelli(code);
}

} // namespace Customers
