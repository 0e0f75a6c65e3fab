// A sale at the counter: lines added by scanned or typed codes, the quantity of
// the last line set by "*" and a number, and the payment (cash, card or both,
// with change) that saves the sale in one transaction with its payments, the
// stock check and the sale's number. Built on the invoice's own line entry and
// save, so totals, tax and stock follow the same rules as the invoice editor.
#pragma once

#include "invoices/core/invoice_store.h"

#include <QString>

namespace Counter {

// The walk-in customer ("مشتری گذری"): the customer the setting WalkInPersonId
// names, made (and the setting written) the first time it is needed.
qint64 WalkInPersonId();

// The print type of quick sales from the setting QuickSaleOfficial ("1": official).
bool QuickSaleOfficial();

struct ScanResult {
  bool ok = false;
  QString message; // why not: unknown code, several options, short stock
  int index = -1;  // the line added to or changed
};

struct Tender {
  qint64 cash = 0; // received in cash (may exceed what is due: change)
  qint64 card = 0; // paid by card
};

struct TenderCheck {
  bool ok = false;
  QString message;
  qint64 cashKept = 0; // the cash that pays the sale
  qint64 change = 0;   // handed back
};

// What a tender gives for a total: the card may not exceed the total, the two
// together must reach it; change only comes from cash.
TenderCheck CheckTender(qint64 total, const Tender &tender);

struct FinishResult {
  bool saved = false;
  QString message;
  qint64 FactorId = 0;
  qint64 FactorNo = 0;
  qint64 change = 0;
};

class QuickSale {
public:
  QuickSale();

  // A new sale for the walk-in customer (or the one given).
  void reset(qint64 personId = 0);
  bool setCustomer(qint64 personId);

  const Invoices::Invoice &invoice() const { return m_invoice; }
  qint64 total() const;
  bool empty() const { return m_invoice.lines.isEmpty(); }

  // A code or barcode: a new line of 1, or 1 more on the option's line.
  ScanResult scan(const QString &code);
  // "*5": the last line's quantity.
  ScanResult setLastQuantity(const QString &quantity);
  bool removeLine(int index);

  // Saves the sale with the tender's payments; on success the sale is reset.
  FinishResult finish(const Tender &tender);

private:
  ScanResult enter(int index, qint64 optionId, const QString &name, qint64 price, qint64 quantity);

  Invoices::Invoice m_invoice;
};

} // namespace Counter
