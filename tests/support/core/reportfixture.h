// Invoices for the printing tests: a test database in a program folder that
// holds the shipped templates, the business's particulars, and invoices built
// with chosen kinds, print types and lines.
#pragma once

#include "core/testdb.h"

#include <QString>
#include <memory>

class ReportFixture {
public:
  // A fresh database; the shipped templates copied to Files/Reports; fonts installed.
  ReportFixture();

  QString folder() const { return m_db->folder(); }
  QString reportsFolder() const;

  // The business's particulars (cOstan 24, cCity 463) and, when asked, the logo.
  void fillSettings(bool withLogo = true);
  // An invoice of that kind and print type with `lines` lines of rising prices;
  // cityId empty leaves the buyer without a city. Returns its FactorId.
  qint64 addInvoice(int factorTypeId, int factorPrintTypeId, int lines, const QString &cityId = QStringLiteral("463"),
                    const QString &factorDate = QStringLiteral("1403/04/15"));
  // The invoice a shop finds hardest to print: 9 lines, a buyer (a legal entity)
  // with a 100-character name and a 250-character address, a line of a 14-digit
  // amount, one line with details and the rest without.
  qint64 addHardInvoice(int factorTypeId, int factorPrintTypeId);
  static QString longName();
  static QString longAddress();
  // Sets one line's prices so the invoice totals exactly `total`.
  void setSingleLineTotal(qint64 factorId, qint64 total);

private:
  std::unique_ptr<TestDb> m_db;
  qint64 m_nextFactor = 1;
  qint64 m_nextLine = 1;
  void ensureCatalogue();
  bool m_catalogue = false;
};
