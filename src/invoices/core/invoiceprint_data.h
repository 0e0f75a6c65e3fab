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

// The four templates, by invoice kind (1 sale, 2 purchase, 3 pro-forma) and print
// type (1 official, 2 unofficial); empty for anything else.
QString TemplateFileName(int factorTypeId, int factorPrintTypeId);
// <program folder>/Files/Reports/<file name>.
QString TemplatePath(const QString &programFolder, const QString &fileName);

// Every Factor column of the invoice (no row when it does not exist).
Report::ReportDataset ReadHeader(qint64 factorId);
// The invoice's lines with their unit's name, ordered by Row.
Report::ReportDataset ReadLines(qint64 factorId);

// The seller's variables a template of that kind and print type receives, read
// from the settings (an absent setting gives an empty text; cOstan and cCity only
// when their setting is not empty).
QHash<QString, QString> ReadSellerVariables(int factorTypeId, int factorPrintTypeId);

// Province and city names of a City row; false when cityId is empty.
bool ReadPlaceNames(const QString &cityId, QString *ostanName, QString *cityName);

} // namespace InvoicePrint
