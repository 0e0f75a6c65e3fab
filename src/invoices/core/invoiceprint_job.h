// Printing an invoice through its template, without windows: choosing the
// template, filling its variables and objects, and the PDF of one invoice.
#pragma once

#include "report/core/reportdata.h"
#include "report/core/reportlayout.h"
#include "report/core/reportmodel.h"
#include "report/core/reportxml.h"

#include <QImage>
#include <QString>

namespace InvoicePrint {

struct PreparedInvoice {
  bool printable = false; // false: no FactorId or no line, nothing is printed
  QString templatePath;   // empty for a kind or print type without template
  Report::LoadResult load = Report::LoadResult::Missing;
  Report::ReportTemplate tpl; // empty when missing or invalid: zero pages
  Report::ReportData data;
};

// The invoice's report from the header and lines as the caller holds them:
// template by kind and print type, seller variables of that template, the logo in
// "Picture1" on official templates, Horof and MyDate (today), the buyer's province
// and city, and the pro-forma title.
PreparedInvoice PrepareInvoicePrint(const Report::ReportDataset &header, const Report::ReportDataset &lines,
                                    const QString &programFolder, const QString &today, const QImage &logo);
// The same, reading the invoice from the database and the logo from the settings.
PreparedInvoice PrepareInvoicePrintById(qint64 factorId, const QString &programFolder, const QString &today);

// The amount in words: the lines' TotalPrice summed as a 64-bit integer, then " ریال".
QString AmountInWords(const Report::ReportDataset &lines);

// The template the designer opens for an invoice: the one printing would use, so
// purchase templates can be edited too. Empty for an unknown kind or print type.
QString DesignTemplatePath(int factorTypeId, int factorPrintTypeId, const QString &programFolder);

// One invoice into a PDF file. False with the reason when the invoice cannot be
// printed or the file cannot be written; pages receives the page count.
bool WriteInvoicePdf(qint64 factorId, const QString &programFolder, const QString &today, const QString &pdfPath,
                     QString *message, int *pages = nullptr);

} // namespace InvoicePrint
