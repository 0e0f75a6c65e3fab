// What an invoice hands its print template: the header and line datasets, the
// seller's particulars from the settings and the buyer's province and city.
#pragma once

#include "report/core/reportdata.h"

#include <QHash>
#include <QString>

namespace InvoicePrint {

// Dataset names the templates refer to.
inline const QString kHeaderDataset = QStringLiteral("frxDBDataset2");
inline const QString kLinesDataset = QStringLiteral("frxDBDataset1");

// The printed forms of an invoice: the standard sheet of its kind and print type,
// the half sheet (A5) of an unofficial sale, the 80 mm counter receipt of a sale.
enum class InvoiceLayout { Standard, A5, Receipt };

// The four templates, by invoice kind (1 sale, 2 purchase, 3 pro-forma) and print
// type (1 official, 2 unofficial); empty for anything else. The A5 and receipt
// files belong to sales (and pro-formas) only.
QString TemplateFileName(int factorTypeId, int factorPrintTypeId, InvoiceLayout layout = InvoiceLayout::Standard);
inline const QString kA5Template = QStringLiteral("FactorPrintGheyrRasmiA5.fr3");
inline const QString kReceiptTemplate = QStringLiteral("FactorPrintReceipt.fr3");
// The layouts an invoice of that kind and print type can be printed in.
QList<InvoiceLayout> LayoutsFor(int factorTypeId, int factorPrintTypeId);
// How the print option lists a layout.
QString LayoutCaption(InvoiceLayout layout);

// The title of each kind as printed, in the PDF and in the file name.
QString InvoiceTitle(int factorTypeId, int factorPrintTypeId);
// <program folder>/Files/Reports/<file name>.
QString TemplatePath(const QString &programFolder, const QString &fileName);

// Every Factor column of the invoice (no row when it does not exist).
Report::ReportDataset ReadHeader(qint64 factorId);
// The invoice's lines with their unit's name, ordered by Row.
Report::ReportDataset ReadLines(qint64 factorId);

// The seller's variables a template of that kind and print type receives, read
// from the settings (an absent setting gives an empty text; cOstan and cCity only
// when their setting is not empty).
QHash<QString, QString> ReadSellerVariables(int factorTypeId, int factorPrintTypeId,
                                           InvoiceLayout layout = InvoiceLayout::Standard);

// Province and city names of a City row; false when cityId is empty.
bool ReadPlaceNames(const QString &cityId, QString *ostanName, QString *cityName);

} // namespace InvoicePrint
