// The line grid the editor, the preview and the list's detail panel share:
// the same columns, footers and formats over an invoice's lines; and the sums
// per kind under a grid of invoices of every kind.
#pragma once

#include "invoices/core/invoice_list.h"
#include "invoices/core/invoice_model.h"

#include <QString>

class ZvGrid;

namespace InvoiceLinesGrid {

// Row (count), code, name, description, quantity (sum) and the four amounts
// (summed, "#,##0"); priceTitle is the unit price's column title. Lines that
// are edited keep their order; shown ones may be sorted by a title click.
void SetColumns(ZvGrid *grid, const QString &priceTitle = QStringLiteral("قیمت"), bool sortable = false);
// The lines into the grid; current becomes the current row when it exists.
void ShowLines(ZvGrid *grid, const QVector<Invoices::InvoiceLine> &lines, int current = -1);

// The TotalPrice of the rows a grid of invoices shows, summed per FactorTypeId.
Invoices::KindSums KindSumsOf(ZvGrid *invoices);

} // namespace InvoiceLinesGrid
