// The customer report: customers found by their particulars and by what they
// bought, and what is done with the ticked ones (their state switched, their
// rows printed, exported to a workbook). No widgets here.
#pragma once

#include "customers/core/customer_store.h"
#include "report/core/reportdata.h"
#include "report/core/reportmodel.h"

#include <QString>
#include <QVariantList>
#include <optional>

namespace Customers {

struct ReportFilter {
  // "Contains" filters; blanks only are no filter; typed "%", "_" and quotes are plain text.
  QString name;          // PersonFullName
  QString nationalCode;  // NationalCode
  QString sabtNo;        // SabtNo
  QString codeEghtesadi; // CodeEghtesadi
  QString codePosti;     // CodePosti
  QString mobile;        // Mobile
  QString phone;         // Phone
  QString email;         // Email
  QString address;       // Address
  std::optional<qint64> kind;    // PersonGroupId
  std::optional<bool> official;  // true: RasmiOrNot 1; false: 0 or empty (shown "غير رسمي" too)
  std::optional<qint64> ostanId; // the city's province
  std::optional<qint64> cityId;  // Person.CityId
  // Customers with an invoice line of the group / goods / option; each chosen
  // one is a condition of its own. With dates, only invoices in the range count.
  std::optional<qint64> kalaGroupId;
  std::optional<qint64> kalaId;
  std::optional<qint64> kalaOptionId;
  // Customers with an invoice dated in the range (Solar "yyyy/mm/dd", both ends
  // included; an empty end is open).
  QString dateFrom;
  QString dateTo;
};

// Every Person column with PersonGroupName, CityName, OstanName, ActiveStr,
// RasmiOrNotStr and SexStr, by PersonId; every value bound.
Statement ReportStatement(const ReportFilter &filter);

// The goods of a group and the options of a goods, by name, for the filter boxes.
QVector<Item> KalaGroups();
QVector<Item> KalasOfGroup(qint64 kalaGroupId);
QVector<Item> OptionsOfKala(qint64 kalaId);
// Every city, by name (the city box before a province is chosen).
QVector<Item> AllCities();

// Switches the customers between active and inactive (active ones become
// inactive, every other one active) with one statement in one transaction:
// all of them or, on an error, none. The ids go through a temporary table, so
// any number of them works. Returns the number of customers changed.
int SwitchActive(const QVariantList &personIds);

// The report's rows of these customers (same columns as the list), by PersonId,
// as the dataset of the customer list template.
Report::ReportDataset PrintDataset(const QVariantList &personIds, const QString &datasetName);

// The customer list template and its data for the ticked customers: the
// dataset "frxDBDataset1", "PrintDateMemo" with today and "CompanyNameText"
// with the business's name. A missing template prints nothing; missing objects
// are skipped.
inline const QString kCustomerListTemplate = QStringLiteral("PersonOps.fr3");
struct CustomerListPrint {
  QString templatePath;
  Report::ReportTemplate tpl;
  Report::ReportData data;
  // The title and footer chosen in the report title dialog.
  void setTitle(const QString &title, const QString &footer);
};
QString CustomerListTemplatePath(const QString &programFolder);
CustomerListPrint PrepareCustomerList(const QVariantList &personIds, const QString &programFolder,
                                      const QString &today, const QString &companyName);

// The file name a workbook is written to: ".xlsx" added unless it is there.
// Empty (a cancelled dialog) stays empty.
QString WorkbookFileName(const QString &chosen);

// What became of an export, as the window tells the user.
struct ExportResult {
  enum Outcome { Cancelled, Failed, Written, Stopped }; // Stopped: by the user, no file written
  Outcome outcome = Cancelled;
  QString fileName; // Written: the file
  QString reason;   // Failed: why
  QString message() const;
};

} // namespace Customers
