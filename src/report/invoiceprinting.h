// Invoice printing from a window: the print action (template, variables, the
// print preview) and the design action (the template in the designer).
#pragma once

#include "report/core/reportdata.h"

class QWidget;

namespace InvoicePrinting {

// aPrint: the invoice as the caller shows it (header row and lines) through its
// template into the print preview, modally. Nothing happens without a FactorId
// or a line; a missing template gives an empty preview and no message.
void aPrint(const Report::ReportDataset &header, const Report::ReportDataset &lines, QWidget *parent = nullptr);

// aPrintEdit: the template printing would use for that kind and print type, in
// the designer, modally.
void aPrintEdit(int factorTypeId, int factorPrintTypeId, QWidget *parent = nullptr);

// The fields and variables the designer offers for invoice templates.
QStringList InvoiceDesignerFields();

} // namespace InvoicePrinting
