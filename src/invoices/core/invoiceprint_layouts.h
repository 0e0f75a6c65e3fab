// The layouts shipped as the five default templates (four invoices and the
// customer list). The designer opens them for a template file that is missing;
// tools/make_report_templates writes them into resources/reports.
#pragma once

#include "report/core/reportmodel.h"

#include <QString>
#include <QStringList>

namespace InvoicePrint {

// FactorPrintRasmi.fr3, FactorPrintGheyrRasmi.fr3, BuyFactorPrintRasmi.fr3,
// BuyFactorPrintGheyrRasmi.fr3 and PersonOps.fr3.
QStringList DefaultTemplateNames();
// The default layout of one of those files; an empty A4 page for any other name.
Report::ReportTemplate DefaultLayout(const QString &fileName);

// The variables the program sets on invoice templates, for the designer's picker.
QStringList InvoiceVariableNames();

} // namespace InvoicePrint
