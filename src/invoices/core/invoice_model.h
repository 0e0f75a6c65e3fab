// The invoice being edited, held in memory: its header and its lines in row
// order. Nothing is written until the save (invoice_store.h), which writes the
// header, the lines and the stock movement in one transaction; so leaving the
// editor without saving changes nothing on disk.
#pragma once

#include "invoices/core/invoice_line.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

namespace Invoices {

struct InvoiceLine {
  qint64 FactorDetailsId = 0; // 0 until the line is first saved
  int Row = 0;                // 1..n, the line's place; renumbered on every change
  qint64 KalaOptionId = 0;
  QString KalaOptionCode;     // copied from the option (width 10)
  QString KalaOptionName;     // goods name as shown (width 50)
  QString Details;            // description (width 100)
  qint64 Number = 0;          // quantity, 1..2^31-1
  std::optional<qint64> VahedId;
  QString VahedName;          // shown only
  qint64 Price = 0;
  qint64 SumPrice = 0;        // gross: Price x Number
  qint64 Takhfif = 0;         // discount in Rials
  qint64 Tax = 0;
  qint64 TotalPrice = 0;      // SumPrice - Takhfif + Tax
  QString TaxRate;            // the VAT rate the tax was taken at (TLib::TaxRateText); empty on an unofficial line

  LineAmounts amounts() const;
  void setAmounts(const LineAmounts &a);
};

struct InvoiceHeader {
  qint64 FactorId = 0; // 0 until the first save
  int FactorTypeId = Sale;
  int FactorPrintTypeId = Unofficial;
  qint64 FactorNo = 0;        // number shown; 0 = none yet
  bool FactorNoTyped = false; // the user typed the number: kept (and checked) instead of allocated
  QString FactorDate;
  qint64 PersonId = 0; // 0 = no customer chosen (name typed by hand)
  QString PersonFullName;
  QString SabtNo, CodeEghtesadi, Address, CityId, CodePosty, NationalCode, Mobile, Phone;
  bool NaghdPay = false;
  QString Cmnt;
  qint64 SumPrice = 0; // net after discounts, before tax
  qint64 SumTakhfif = 0;
  qint64 SumTax = 0;
  qint64 TotalPrice = 0;
  int RowNumber = 0;
  bool Pay = false;
  QString PayDate; // empty = NULL
  QString RelationNo;
  bool Cancelled = false; // cancelled after the tax system accepted it: read only
  qint64 ReturnOf = 0;    // a return: the sale it is of; read only

  bool official() const { return FactorPrintTypeId == Official; }
};

struct Invoice {
  InvoiceHeader header;
  QVector<InvoiceLine> lines;

  // As last saved (from the load or the save): the kind, the pair's number and
  // the goods quantity this invoice holds per option. Used for the stock shown
  // while editing; the save itself re-reads the stored rows.
  int storedTypeId = 0; // 0 = never saved
  int storedPrintTypeId = 0;
  qint64 storedFactorNo = 0;
  QHash<qint64, qint64> storedQuantities;
  // The stored RowVersion this invoice was opened (or last saved) at: the save
  // is refused when the stored row has moved past it.
  qint64 storedRowVersion = 0;

  bool isNew() const { return header.FactorId == 0; }
};

struct Totals {
  qint64 SumGross = 0;   // sum of the lines' SumPrice
  qint64 SumPrice = 0;   // header SumPrice: sum of TotalPrice - sum of Tax
  qint64 SumTakhfif = 0;
  qint64 SumTax = 0;
  qint64 TotalPrice = 0;
  qint64 SumNumber = 0;  // quantities, for the grid's footer
  int RowNumber = 0;
};

// Sums of the lines; none when a sum overflows.
std::optional<Totals> ComputeTotals(const QVector<InvoiceLine> &lines);

// Stock direction of a kind: -1 sale, +1 purchase, 0 pro-forma (and unknown).
int StockSign(int factorTypeId);

// Row = 1..n in list order.
void Renumber(Invoice &invoice);
// Removes the line at index (no-op when out of range) and renumbers.
void RemoveLine(Invoice &invoice, int index);
// Swaps the line at index with its neighbour (delta -1 up, +1 down); false at an end.
bool MoveLine(Invoice &invoice, int index, int delta);

} // namespace Invoices
