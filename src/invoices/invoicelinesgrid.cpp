/*
 * Sets up and fills the grid of an invoice's lines, and adds up a grid of invoices by kind.
 * SetColumns() defines the columns and ShowLines() supplies the rows; the two meet only through
 * field names, so a name changed in one must be changed in the other. KindSumsOf() stands apart
 * and reads its figures back from the grid it is given.
 */
#include "invoices/invoicelinesgrid.h"

#include "controls/zvgrid.h"

namespace InvoiceLinesGrid {

void SetColumns(ZvGrid *grid, const QString &priceTitle, bool sortable) {
  const QString money = QStringLiteral("#,##0");
  // Each column passes through here, so one flag settles sorting for the whole grid.
  auto column = [sortable](ZvGridColumn c) { return sortable ? c : c.notSortable(); };
  auto amount = [&](const char *field, const QString &title, int width) {
    return column(ZvGridColumn(field, title, width).withFormat(money).withFooter(ZvFooterKind::Sum));
  };
  grid->setColumns(
      {column(ZvGridColumn("Row", QStringLiteral("ردیف"), 44).withFooter(ZvFooterKind::Count)),
       column(ZvGridColumn("KalaOptionCode", QStringLiteral("کد کالا/خدمات"), 96).withDirection(Qt::LeftToRight)),
       column(ZvGridColumn("KalaOptionName", QStringLiteral("نام کالا/خدمات"), 150)),
       column(ZvGridColumn("Details", QStringLiteral("شرح کالا"), 190)),
       column(ZvGridColumn("Number", QStringLiteral("تعداد"), 56).withFooter(ZvFooterKind::Sum)),
       amount("Price", priceTitle, 104), amount("Takhfif", QStringLiteral("تخفیف"), 92),
       amount("Tax", QStringLiteral("مالیات"), 92), amount("TotalPrice", QStringLiteral("مجموع قیمت"), 120)});
}

void ShowLines(ZvGrid *grid, const QVector<Invoices::InvoiceLine> &lines, int current) {
  // The order must match the values appended below, as they are paired by position.
  // FactorDetailsId, KalaOptionId and VahedName have no column and only travel with the row.
  static const QStringList fields{"FactorDetailsId", "Row",   "KalaOptionId", "KalaOptionCode", "KalaOptionName",
                                  "Details",         "Number", "Price",       "Takhfif",        "Tax",
                                  "TotalPrice",      "VahedName"};
  QVector<QVariantList> rows;
  rows.reserve(lines.size());
  for (const Invoices::InvoiceLine &l : lines)
    rows.append({l.FactorDetailsId, l.Row, l.KalaOptionId, l.KalaOptionCode, l.KalaOptionName, l.Details, l.Number,
                 l.Price, l.Takhfif, l.Tax, l.TotalPrice, l.VahedName});
  grid->setRows(fields, rows);
  if (current >= 0 && current < rows.size())
    grid->setCurrentRow(current);
}

Invoices::KindSums KindSumsOf(ZvGrid *invoices) {
  Invoices::KindSums sums;
  // Sales of 100 and 250 with the second cancelled add 100 to their kind. An empty Cancelled
  // converts to 0, so that row counts.
  for (int row = 0; row < invoices->rowCount(); ++row)
    if (invoices->value(row, QStringLiteral("Cancelled")).toInt() == 0) // a cancelled sale counts nowhere
      sums.add(invoices->value(row, QStringLiteral("FactorTypeId")).toInt(),
             invoices->value(row, QStringLiteral("TotalPrice")).toLongLong());
  return sums;
}

} // namespace InvoiceLinesGrid
