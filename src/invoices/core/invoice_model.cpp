/*
 * Does the in-memory arithmetic and row bookkeeping of an invoice. Removing or moving a line ends
 * in Renumber, so Row keeps matching the list position, and the totals are summed with overflow
 * checks that give no result rather than a wrapped one.
 */
#include "invoices/core/invoice_model.h"

namespace Invoices {

LineAmounts InvoiceLine::amounts() const {
  LineAmounts a;
  a.Price = Price;
  a.Number = Number;
  a.SumPrice = SumPrice;
  a.Takhfif = Takhfif;
  a.Tax = Tax;
  a.TotalPrice = TotalPrice;
  return a;
}

void InvoiceLine::setAmounts(const LineAmounts &a) {
  Price = a.Price;
  Number = a.Number;
  SumPrice = a.SumPrice;
  Takhfif = a.Takhfif;
  Tax = a.Tax;
  TotalPrice = a.TotalPrice;
}

std::optional<Totals> ComputeTotals(const QVector<InvoiceLine> &lines) {
  Totals t;
  for (const InvoiceLine &line : lines) {
    // The first sum to overflow abandons the whole result, so a caller never gets totals that
    // cover only some of the lines.
    if (__builtin_add_overflow(t.SumGross, line.SumPrice, &t.SumGross) ||
        __builtin_add_overflow(t.SumTakhfif, line.Takhfif, &t.SumTakhfif) ||
        __builtin_add_overflow(t.SumTax, line.Tax, &t.SumTax) ||
        __builtin_add_overflow(t.TotalPrice, line.TotalPrice, &t.TotalPrice) ||
        __builtin_add_overflow(t.SumNumber, line.Number, &t.SumNumber))
      return std::nullopt;
  }
  // The net is derived, not summed: lines totalling 1090 with 90 of tax give a SumPrice of 1000.
  if (__builtin_sub_overflow(t.TotalPrice, t.SumTax, &t.SumPrice))
    return std::nullopt;
  t.RowNumber = static_cast<int>(lines.size());
  return t;
}

int StockSign(int factorTypeId) {
  switch (factorTypeId) {
  case Sale:
    return -1;
  case Purchase:
  case SaleReturn:
    return 1;
  default:
    return 0;
  }
}

void Renumber(Invoice &invoice) {
  for (int i = 0; i < invoice.lines.size(); ++i)
    invoice.lines[i].Row = i + 1;
}

void RemoveLine(Invoice &invoice, int index) {
  if (index < 0 || index >= invoice.lines.size())
    return;
  invoice.lines.removeAt(index);
  Renumber(invoice);
}

bool MoveLine(Invoice &invoice, int index, int delta) {
  const int other = index + delta;
  if (index < 0 || index >= invoice.lines.size() || other < 0 || other >= invoice.lines.size())
    return false;
  // A refused move has returned by now, with order and rows untouched.
  invoice.lines.swapItemsAt(index, other);
  Renumber(invoice);
  return true;
}

} // namespace Invoices
