// The Persian names a shop owner sees for bands, fields and variables in the
// designer, instead of the names templates use inside.
#pragma once

#include "report/core/reportmodel.h"

#include <QString>

namespace Report {

QString bandCaption(BandType type);
// The caption of a field or variable as written between brackets
// ("frxDBDataset2.\"FactorNo\"", "cFullName", "Page#"); empty when unknown.
QString fieldCaption(const QString &expression);
// A text with every known [expression] shown as «its caption».
QString captionedText(const QString &text);

} // namespace Report
