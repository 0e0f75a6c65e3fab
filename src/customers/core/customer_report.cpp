/*
 * Turns the report's filter into one SELECT with bound values and carries out what is done with
 * the ticked customers. ReportStatement() and PrintDataset() share kReportColumns, so the list and
 * its print have the same columns. The ticked ids travel through the temporary table TickedPerson:
 * the caller opens a transaction, fillTicked() fills the table, one statement uses it, and it is
 * emptied before the commit. Values are bound by position, so a condition and its values have to
 * be added in the same order throughout. The remaining functions prepare the print template and
 * word the outcome of an export.
 */
#include "customers/core/customer_report.h"

#include "common/bidi.h"
#include "common/connection.h"
#include "common/fastquery.h"
#include "common/records.h"
#include "common/textchecks.h"
#include "report/core/reportxml.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace Customers {

namespace {

// UTF-8 text: read with QString::fromUtf8. The calculated texts are the ones
// the grid, the workbook and the template print.
const char *const kReportColumns =
    "SELECT Person.PersonId, Person.PersonGroupId, Person.PersonFullName, Person.Address, Person.CityId, "
    "Person.CodePosti, Person.Mobile, Person.Phone, Person.Email, Person.NationalCode, Person.CodeEghtesadi, "
    "Person.SabtNo, Person.Active, Person.Cmnt, Person.Pic, Person.Sex, Person.RasmiOrNot, "
    "PersonGroup.PersonGroupName, City.CityName, Ostan.OstanName, "
    "CASE WHEN Person.Active = 1 THEN 'فعال' ELSE 'غيرفعال' END AS ActiveStr, "
    "CASE WHEN Person.RasmiOrNot = 1 THEN 'رسمي' ELSE 'غير رسمي' END AS RasmiOrNotStr, "
    "CASE WHEN Person.Sex IS NULL THEN '' WHEN Person.Sex = 1 THEN 'مذکر' ELSE 'مونث' END AS SexStr "
    "FROM Person LEFT OUTER JOIN PersonGroup ON Person.PersonGroupId = PersonGroup.PersonGroupId "
    "LEFT OUTER JOIN City ON Person.CityId = City.CityId "
    "LEFT OUTER JOIN Ostan ON City.OstanId = Ostan.OstanId";

// The invoices a goods or date condition looks at, limited to the date range.
QString dateRange(const ReportFilter &f, const QString &factor, QVariantList &params) {
  // Adds its values to params in the order of the ? marks it returns, so the text must be placed
  // after the conditions whose values are already there. Dates written as "yyyy/mm/dd" sort as
  // text in the order of time, so plain comparison works. From "1403/01/01" with no end gives one
  // condition and one value; two empty ends give an empty text.
  QString sql;
  if (!f.dateFrom.isEmpty()) {
    sql += QStringLiteral(" AND %1.FactorDate >= ?").arg(factor);
    params << f.dateFrom;
  }
  if (!f.dateTo.isEmpty()) {
    sql += QStringLiteral(" AND %1.FactorDate <= ?").arg(factor);
    params << f.dateTo;
  }
  return sql;
}

// Creates (once per connection) and empties the table the ticked ids go
// through, then fills it a few hundred ids per statement: a statement per id
// cost more than the update of the rows itself.
void fillTicked(const QVariantList &personIds) {
  TLib::ExecSql(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS TickedPerson (PersonId INTEGER PRIMARY KEY)"));
  // The table outlives the call, and a row left in it would count as a ticked customer.
  TLib::ExecSql(QStringLiteral("DELETE FROM temp.TickedPerson"));
  constexpr int kPerStatement = 500;
  // The text is built once and reused. The loop starts at 1 because the first (?) is already in
  // the text, which makes 500 marks in all.
  static const QString insert = [] {
    QString sql = QStringLiteral("INSERT OR IGNORE INTO temp.TickedPerson (PersonId) VALUES (?)");
    for (int i = 1; i < kPerStatement; ++i)
      sql += QStringLiteral(",(?)");
    return sql;
  }();
  QVariantList ids;
  ids.reserve(kPerStatement);
  // 1,200 ids take three statements: 500, 500, and 200 filled up with 300 repeats of the last id.
  // An empty list never enters the loop, so ids.last() is not called on an empty list. Ids ticked
  // twice are ignored in the same way as the repeats.
  for (qsizetype first = 0; first < personIds.size(); first += kPerStatement) {
    ids.clear();
    const qsizetype end = std::min(personIds.size(), first + kPerStatement);
    for (qsizetype i = first; i < end; ++i)
      ids << personIds[i].toLongLong();
    // The last statement repeats its last id; a repeat is ignored.
    while (ids.size() < kPerStatement)
      ids << ids.last();
    TLib::FastQuery rows(insert, ids);
    rows.next();
  }
}

} // namespace

Statement ReportStatement(const ReportFilter &f) {
  // This test holds for any stored customer; it is there so that WHERE has something after it when
  // no filter is set.
  QStringList conditions{QStringLiteral("(Person.PersonId IS NOT NULL)")};
  QVariantList params;
  // Name, codes and telephones through the trigram index; the rest by a scan.
  const auto indexed = [&](const char *column, const QString &text) {
    // ContainsCondition() uses the index only for a text that is long enough and otherwise falls
    // back to LIKE. It adds its own value to params, so nothing is added here.
    if (TLib::CounterStr(text) > 0)
      conditions << ContainsCondition({QLatin1String(column)}, TLib::NormalizeLetters(text), params);
  };
  const auto scanned = [&](const char *column, const QString &text) {
    if (TLib::CounterStr(text) == 0)
      return;
    // Only the column name, a constant from the calls below, is put into the SQL; the typed text
    // is bound. The ESCAPE sign must be the one ContainsPattern() writes.
    conditions << QStringLiteral("Person.%1 LIKE ? ESCAPE '\\'").arg(QLatin1String(column));
    params << ContainsPattern(TLib::NormalizeLetters(text));
  };
  indexed("PersonFullName", f.name);
  indexed("NationalCode", TLib::TrimBlanks(f.nationalCode));
  scanned("CodeEghtesadi", TLib::TrimBlanks(f.codeEghtesadi));
  scanned("Address", f.address);
  scanned("CodePosti", TLib::TrimBlanks(f.codePosti));
  scanned("SabtNo", TLib::TrimBlanks(f.sabtNo));
  scanned("Email", TLib::TrimBlanks(f.email));
  indexed("Phone", TLib::TrimBlanks(f.phone));
  indexed("Mobile", TLib::TrimBlanks(f.mobile));
  if (f.kind) {
    conditions << QStringLiteral("Person.PersonGroupId = ?");
    params << *f.kind;
  }
  // This asks whether a choice was made at all; the choice itself is read with the star. A filter
  // for unofficial customers is therefore not mistaken for no filter.
  if (f.official) {
    // The grid shows an empty flag as unofficial, so it is found as one.
    conditions << (*f.official ? QStringLiteral("Person.RasmiOrNot = 1")
                               : QStringLiteral("IFNULL(Person.RasmiOrNot, 0) <> 1"));
  }
  // What was bought: the customers of the matching lines, found from the
  // lines' (KalaOptionId, FactorId) index, never a test per customer.
  const auto bought = [&](const QString &lineTest, qint64 id) {
    // The id goes in before dateRange() adds the dates, because the ? of lineTest stands first in
    // the text. Goods 7 from "1403/01/01" binds 7 and then the date.
    params << id;
    QString sql = QStringLiteral("Person.PersonId IN (SELECT Factor.PersonId FROM FactorDetails "
                                 "JOIN Factor ON Factor.FactorId = FactorDetails.FactorId WHERE ") +
                  lineTest;
    sql += dateRange(f, QStringLiteral("Factor"), params) + QLatin1Char(')');
    conditions << sql;
  };
  if (f.kalaGroupId)
    bought(QStringLiteral("FactorDetails.KalaOptionId IN (SELECT KalaOption.KalaOptionId FROM KalaOption "
                          "JOIN Kala ON Kala.KalaId = KalaOption.KalaId WHERE Kala.KalaGroupId = ?)"),
           *f.kalaGroupId);
  if (f.kalaId)
    bought(QStringLiteral("FactorDetails.KalaOptionId IN (SELECT KalaOptionId FROM KalaOption WHERE KalaId = ?)"),
           *f.kalaId);
  if (f.kalaOptionId)
    bought(QStringLiteral("FactorDetails.KalaOptionId = ?"), *f.kalaOptionId);
  const bool anyGoods = f.kalaGroupId || f.kalaId || f.kalaOptionId;
  // When goods are chosen, the dates are already part of their conditions and limit the same
  // invoices. Only dates on their own need this one, where "1 = 1" gives the leading AND of
  // dateRange() something to follow.
  if (!anyGoods && (!f.dateFrom.isEmpty() || !f.dateTo.isEmpty())) {
    conditions << QStringLiteral("Person.PersonId IN (SELECT Factor.PersonId FROM Factor WHERE 1 = 1") +
                      dateRange(f, QStringLiteral("Factor"), params) + QLatin1Char(')');
  }
  if (f.ostanId) {
    // A customer without a city has NULL here from the outer joins, so choosing a province leaves
    // that customer out.
    conditions << QStringLiteral("Ostan.OstanId = ?");
    params << *f.ostanId;
  }
  if (f.cityId) {
    conditions << QStringLiteral("Person.CityId = ?");
    params << *f.cityId;
  }
  return {QString::fromUtf8(kReportColumns) + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")) +
              QStringLiteral(" ORDER BY Person.PersonId"),
          params};
}

QVector<Item> KalaGroups() {
  // PERSIAN is not a collation built into SQLite, so the connection has to know it before this
  // runs.
  return ReadItems(QStringLiteral("SELECT KalaGroupId, KalaGroupName FROM KalaGroup ORDER BY KalaGroupName COLLATE PERSIAN"));
}

QVector<Item> KalasOfGroup(qint64 kalaGroupId) {
  return ReadItems(QStringLiteral("SELECT KalaId, KalaName FROM Kala WHERE KalaGroupId = ? ORDER BY KalaName COLLATE PERSIAN"),
               {kalaGroupId});
}

QVector<Item> OptionsOfKala(qint64 kalaId) {
  return ReadItems(QStringLiteral("SELECT KalaOptionId, KalaOptionName FROM KalaOption WHERE KalaId = ? "
                              "ORDER BY KalaOptionName COLLATE PERSIAN"),
               {kalaId});
}

QVector<Item> AllCities() {
  return ReadItems(QStringLiteral("SELECT CityId, CityName FROM City ORDER BY CityName COLLATE PERSIAN"));
}

int SwitchActive(const QVariantList &personIds) {
  if (personIds.isEmpty())
    return 0;
  Transaction transaction;
  fillTicked(personIds);
  // An empty Active falls to ELSE and becomes active. Since the table holds an id once, the ids 4,
  // 4 and 9 switch customer 4 a single time and count as 2 changed when both exist.
  const int changed = int(TLib::ExecSql(
      QStringLiteral("UPDATE Person SET Active = CASE WHEN Active = 1 THEN 0 ELSE 1 END "
                     "WHERE PersonId IN (SELECT PersonId FROM temp.TickedPerson)")));
  TLib::ExecSql(QStringLiteral("DELETE FROM temp.TickedPerson"));
  transaction.commit();
  return changed;
}

Report::ReportDataset PrintDataset(const QVariantList &personIds, const QString &datasetName) {
  Transaction transaction; // the temporary rows live only for this read
  fillTicked(personIds);
  QSqlQuery query = TLib::PrepareAndRun(QString::fromUtf8(kReportColumns) +
                                        QStringLiteral(" WHERE Person.PersonId IN (SELECT PersonId FROM "
                                                       "temp.TickedPerson) ORDER BY Person.PersonId"));
  Report::ReportDataset dataset = Report::ReportDataset::fromQuery(datasetName, query);
  // Ends the read before the table it reads from is emptied and the transaction is closed.
  query.finish();
  TLib::ExecSql(QStringLiteral("DELETE FROM temp.TickedPerson"));
  transaction.commit();
  return dataset;
}

void CustomerListPrint::setTitle(const QString &title, const QString &footer) {
  // Changes objects of the loaded template, so it has to come after PrepareCustomerList().
  tpl.setObjectText(QStringLiteral("ReportNameText"), title);
  tpl.setObjectText(QStringLiteral("FooterMemo"), footer);
}

QString CustomerListTemplatePath(const QString &programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("Files/Reports/") + kCustomerListTemplate);
}

CustomerListPrint PrepareCustomerList(const QVariantList &personIds, const QString &programFolder,
                                      const QString &today, const QString &companyName) {
  CustomerListPrint print;
  print.templatePath = CustomerListTemplatePath(programFolder);
  // The template is loaded before the texts are set, because setObjectText() looks for the objects
  // in it.
  Report::loadTemplateFile(print.templatePath, &print.tpl);
  print.data.addDataset(PrintDataset(personIds, QStringLiteral("frxDBDataset1")));
  print.tpl.setObjectText(QStringLiteral("PrintDateMemo"), QStringLiteral("تاریخ چاپ : ") + today);
  print.tpl.setObjectText(QStringLiteral("CompanyNameText"), companyName);
  return print;
}

QString WorkbookFileName(const QString &chosen) {
  // The case of the ending does not matter: "List.XLSX" stays as it is, "list" becomes "list.xlsx"
  // and "list.xls" becomes "list.xls.xlsx".
  if (chosen.isEmpty() || chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
    return chosen;
  return chosen + QStringLiteral(".xlsx");
}

QString ExportResult::message() const {
  switch (outcome) {
  case Written:
    // The path stands on a line of its own and is isolated as left-to-right, or the Persian text
    // around it would mix up the order of its parts.
    return QStringLiteral("فايل اکسل فقط از ردیف‌های انتخاب‌شده ساخته شد") + QLatin1Char('\n') +
           TLib::IsolateLtr(QDir::toNativeSeparators(fileName));
  case Failed:
    return QStringLiteral("فايل اکسل ساخته نشد: ") + reason;
  case Stopped:
    return QStringLiteral("انتقال به اکسل متوقف شد و فایلی ساخته نشد.");
  case Cancelled:
    // Leaves the switch for the last return, which also answers for a value that is none of the
    // named outcomes.
    break;
  }
  return QStringLiteral("انتقال به اکسل انجام نشد.");
}

} // namespace Customers
