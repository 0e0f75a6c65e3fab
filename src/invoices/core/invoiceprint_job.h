// Printing an invoice through its template, without windows: choosing the
// template, filling its variables and objects, and the PDF of one invoice.
#pragma once

#include "report/core/reportdata.h"
#include "report/core/reportlayout.h"
#include "report/core/reportmodel.h"
#include "report/core/reportxml.h"
#include "invoices/core/invoiceprint_data.h"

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
// Beside the stored columns the templates receive: in the header NaghdPayStr
// ("نقدی" / "غیرنقدی"), NationalIdLabel and SabtNoText by the buyer's kind
// (a natural person has a national code, a legal entity a national ID and a
// registration number) and TaxId (empty until the tax system gives one); in the
// lines SumAfterTakhfif, TaxRate (per cent of the amount after discount) and
// TaxCode (the goods' product ID); the variables FactorTitle (the kind's title,
// also the document's title) and cNationalIdLabel.
PreparedInvoice PrepareInvoicePrint(const Report::ReportDataset &header, const Report::ReportDataset &lines,
                                    const QString &programFolder, const QString &today, const QImage &logo,
                                    InvoiceLayout layout = InvoiceLayout::Standard);
// The same, reading the invoice from the database and the logo from the settings.
PreparedInvoice PrepareInvoicePrintById(qint64 factorId, const QString &programFolder, const QString &today,
                                        InvoiceLayout layout = InvoiceLayout::Standard);
// The invoice through a template being designed (not the file), as it would print.
PreparedInvoice PrepareInvoicePreview(qint64 factorId, const Report::ReportTemplate &tpl, const QString &programFolder,
                                      const QString &today, InvoiceLayout layout = InvoiceLayout::Standard);

// What a template that cannot be printed tells the user; empty when it can.
QString TemplateProblem(const PreparedInvoice &prepared);

// The amount in words: the lines' TotalPrice summed as a 64-bit integer, then " ریال".
QString AmountInWords(const Report::ReportDataset &lines);

// The template the designer opens for an invoice: the one printing would use, so
// purchase templates can be edited too. Empty for an unknown kind or print type.
QString DesignTemplatePath(int factorTypeId, int factorPrintTypeId, const QString &programFolder);

// One invoice into a PDF file. False with the reason when the invoice cannot be
// printed or the file cannot be written; pages receives the page count.
bool WriteInvoicePdf(qint64 factorId, const QString &programFolder, const QString &today, const QString &pdfPath,
                     QString *message, int *pages = nullptr, InvoiceLayout layout = InvoiceLayout::Standard);

// "<kind> <number>.pdf" ("پیش فاکتور 4.pdf"), the name a saved invoice is offered under.
QString PdfFileName(int factorTypeId, qint64 factorNo);

} // namespace InvoicePrint
