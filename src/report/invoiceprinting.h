// Invoice printing from a window: the print action (template, variables, the
// print preview with its choice of printed forms), the design action (the
// template in the designer), and printing one invoice's receipt or sheet
// straight to a printer or a PDF file, for windows that print without a preview
// (the counter's quick sale).
#pragma once

#include "invoices/core/invoiceprint_data.h"
#include "report/core/reportdata.h"

class QPrinter;
class QWidget;

namespace InvoicePrinting {

// aPrint: the invoice as the caller shows it (header row and lines) through its
// template into the print preview, modally. Nothing happens without a FactorId
// or a line; a missing template gives an empty preview and no message; a broken
// or too heavy one shows why, with printing and PDF turned off. The preview
// offers the other forms of that kind (A5, 80 mm receipt) in its "قالب چاپ" box.
void aPrint(const Report::ReportDataset &header, const Report::ReportDataset &lines, QWidget *parent = nullptr);

// aPrintEdit: the template printing would use for that kind and print type, in
// the designer, modally.
// With an invoice the designer's preview shows that invoice through the template
// as it is being designed.
void aPrintEdit(int factorTypeId, int factorPrintTypeId, QWidget *parent = nullptr,
                InvoicePrint::InvoiceLayout layout = InvoicePrint::InvoiceLayout::Standard, qint64 factorId = 0);

// The fields and variables the designer offers for invoice templates.
QStringList InvoiceDesignerFields();

// One stored invoice in one of its printed forms (the 80 mm receipt by default)
// on the printer as it is set up (paper: the template's, a roll at the length
// the lines need), without any dialog. False with a Persian message when the
// invoice does not exist, has no line, has no template of that form, its
// template is broken or too heavy, or the printer refuses.
bool PrintInvoiceTo(qint64 factorId, QPrinter *printer, QString *message,
                    InvoicePrint::InvoiceLayout layout = InvoicePrint::InvoiceLayout::Receipt);
// The same into a PDF file (80 mm wide for the receipt), replaced atomically.
bool SaveInvoicePdf(qint64 factorId, const QString &pdfPath, QString *message,
                    InvoicePrint::InvoiceLayout layout = InvoicePrint::InvoiceLayout::Receipt);

} // namespace InvoicePrinting
