// The invoice's statements: opening a new or stored invoice, entering a line,
// the save, the delete, the pro-forma -> sale conversion and paying. The
// editor, the preview, the list and the stress tool all go through these.
//
// Stock rule kept by every write here: the stock of a goods option equals its
// stock before any invoice, moved by the lines of every stored invoice as last
// saved (sale minus, purchase and return plus, pro-forma and services nothing;
// a cancelled sale and its returns nothing). A save
// applies only the difference to what the invoice held before; a delete gives
// it back. Each write is one transaction (BEGIN IMMEDIATE), so a killed
// process leaves either the old invoice and stock or the new ones.
//
// Database errors come out as ZvError("EDatabaseError"); nothing is written then.
#pragma once

#include "invoices/core/invoice_model.h"
#include "money/core/payments.h"

#include <QString>
#include <QVector>
#include <optional>

namespace Invoices {

// Today's Solar date as the program shows it (TodayDate, or the clock's when unset).
QString Today();

// ---- Customers on invoices ---------------------------------------------------

struct InvoicePerson {
  qint64 PersonId = 0;
  QString PersonFullName;
  int PersonGroupId = 0;
  QString NationalCode;
  std::optional<bool> RasmiOrNot;
};
std::optional<InvoicePerson> LoadInvoicePerson(qint64 personId);

// The official flag a customer chosen in the search gives: RasmiOrNot when
// set, else a legal entity (group 2) with a national code.
bool OfficialFromSearch(const InvoicePerson &person);

// ---- Opening -----------------------------------------------------------------

// The next number of the (kind, print type) pair: the largest + 1, 1 for none.
qint64 NextFactorNo(int factorTypeId, int factorPrintTypeId);

// Another invoice of the pair already carries the number.
bool FactorNoTaken(int factorTypeId, int factorPrintTypeId, qint64 factorNo, qint64 exceptFactorId);

// A new, unsaved invoice of the kind, dated today, with the preset customer's
// name and official flag (when the customer has RasmiOrNot) and the pair's next number.
Invoice NewInvoice(int factorTypeId, qint64 presetPersonId = 0);

// A stored invoice with its lines in row order (renumbered 1..n); none when missing.
std::optional<Invoice> LoadInvoice(qint64 factorId);

// The stored RowVersion of an invoice (see Invoice::storedRowVersion); none
// when it no longer exists.
std::optional<qint64> StoredRowVersion(qint64 factorId);

// ---- Header changes ----------------------------------------------------------

// Kind and official flag: a number the user did not type is drawn again for
// the new pair (the save re-checks it inside its transaction). Changing the
// official flag re-prices every line's tax at its option's rate (OptionTaxRate);
// returns false with the message (bad rate, overflow) and changes nothing.
bool SetKind(Invoice &invoice, int factorTypeId);
bool SetOfficial(Invoice &invoice, bool official, QString *message);

// ---- Lines -------------------------------------------------------------------

struct LineEntry {
  qint64 kalaOptionId = 0;
  QString kalaOptionName; // goods name as shown
  QString details;
  QString quantity; // as typed
  QString price;
  QString discount;
  DiscountUnit discountUnit = DiscountUnit::Rial;
};

struct LineResult {
  bool ok = false;
  QString message; // why not (empty when there is nothing to say)
  int index = -1;  // the line's index once stored in the invoice
};

// What the entry panel shows of a chosen option: its price and stock figure
// (none for a service or an option without one).
struct EntryOption {
  qint64 price = 0;
  std::optional<qint64> stock;
  bool goods = false;
};
std::optional<EntryOption> LoadEntryOption(qint64 kalaOptionId);

// Stock a line of the option may use on this invoice: the option's stock plus
// what the stored invoice took of it (a saved sale), minus what it added (a
// saved purchase), minus the other in-memory lines of the option (all but
// exceptIndex). None when nothing limits it: a purchase, a service, an option
// without a stock figure, or an unknown option.
std::optional<qint64> AvailableStock(const Invoice &invoice, qint64 kalaOptionId, int exceptIndex = -1);

// The VAT rate of an option's lines: its own TaxRate when set (0 = exempt),
// else the business's TaxValue, read anew each time; an option no longer
// stored takes TaxValue. None with the message when the rate is not a number.
std::optional<TaxRate> OptionTaxRate(qint64 kalaOptionId, QString *message);

// Builds a line from the entry and the option's stored code and unit, checks
// the stock and appends it (replaceIndex < 0) or rewrites the line at
// replaceIndex (keeping its key and row). On an official invoice the tax is
// taken at OptionTaxRate and the rate kept on the line.
LineResult EnterLine(Invoice &invoice, const LineEntry &entry, int replaceIndex = -1);

// One more of the option, as a scanner adds it: 1 added to the first line of
// the option already on the invoice (its price and Rial discount kept), or a
// new line of 1 at the option's price, named as the goods search names it.
// Refused like EnterLine (stock, overflow, a bad TaxValue) without a change.
LineResult AddOneOfOption(Invoice &invoice, qint64 kalaOptionId, const QString &kalaName,
                          const QString &kalaOptionName);

// ---- Save --------------------------------------------------------------------

enum class MessageKind { None, Information, Warning, Error };

struct Shortage {
  qint64 KalaOptionId = 0;
  QString KalaOptionName;
  qint64 needed = 0;
  std::optional<qint64> stock; // none: the option has no stock figure
  QString text() const;        // the warning the preview shows for it
};

struct SaveResult {
  bool saved = false;
  MessageKind kind = MessageKind::None;
  QString message; // the refusal, or a note on success (a number taken meanwhile)
  QVector<Shortage> shortages; // a sale refused for stock: one per short option
  // The sale is accepted by the tax system and the save changed what a
  // correction may not (the message names it): the editor offers a cancellation.
  bool correctionRefused = false;
};

// The refusal of such a save, naming each change.
QString CorrectionRefusal(const QStringList &changes);

// Why the stored invoice is not opened for editing (cancelled; a return), or none.
std::optional<QString> NotEditable(const Invoice &invoice);

// The invoice in memory becomes a new, unsaved one with the same customer and
// lines, dated today with the next number of its pair: what the editor offers
// after cancelling an accepted sale whose change a correction cannot carry.
void AsNewInvoice(Invoice &invoice);

// Checks and writes header, lines and stock difference in one transaction.
// On success the invoice holds its keys, number, totals, the customer's
// particulars and the stored snapshot. Payments stay: a total below what was
// paid, or a pro-forma with payments, is refused; a cash invoice (NaghdPay)
// gets a cash payment of what remains, dated the invoice's date; Pay and
// PayDate then follow the payments.
//
// Stock, inside the transaction, for a sale whatever made it one (a new
// invoice, a kind changed in the editor, a stored pro-forma saved as a sale):
// per goods option with a stock figure, the quantity of all its lines
// must not exceed the stock plus what the stored invoice took of it (minus
// what a stored purchase added). An option whose quantity did not grow on a
// stored sale is not refused, so an older invoice saved again
// unchanged is never blocked. A stored pro-forma saved as a sale is dated
// today, as its conversion is.
//
// The write lock held by another program: ZvError of class
// ZvErrorClass::Busy (connection.h) with its Persian text; nothing is written
// and the invoice in memory is as it was.
SaveResult SaveInvoice(Invoice &invoice);

// The same, also recording these payments (cash, card or transfer, dated the
// invoice's date) in the save's transaction: a sale paid at the counter is
// stored with its payments or not at all. More than the total is refused.
struct PaymentOnSave {
  int PayKind = Money::Cash;
  qint64 Amount = 0;
};
SaveResult SaveInvoice(Invoice &invoice, const QVector<PaymentOnSave> &payOnSave);

// ---- Actions on a stored invoice -----------------------------------------------

// Deletes the invoice, its lines and payments (their cheques as chequeFate
// says) and gives its stock back. A sale the tax system accepted is not
// deleted but cancelled: it stays listed, marked Cancelled, its stock given
// back, counting in no sum, and a cancellation goes on the queue. Refused with
// the message while the system's answer to its chain is awaited, for a
// cancelled one, and for a return the system has.
struct RemoveResult {
  enum Outcome { Refused, Deleted, Cancelled } outcome = Refused;
  QString message;
};
RemoveResult RemoveInvoice(qint64 factorId, Money::ChequeFate chequeFate = Money::ChequeFate::Delete);
// The same; false when refused or missing.
bool DeleteInvoice(qint64 factorId, Money::ChequeFate chequeFate = Money::ChequeFate::Delete);

// ---- Returns ---------------------------------------------------------------------

// A line of a sale as the return window shows it.
struct ReturnableLine {
  qint64 FactorDetailsId = 0;
  int Row = 0;
  QString KalaOptionName;
  qint64 sold = 0, returned = 0; // returned on earlier returns
  qint64 left() const { return sold - returned; }
};
// The lines of a sale that can take a return; none when the invoice is not a
// sale, is cancelled or missing (the message says which).
std::optional<QVector<ReturnableLine>> ReturnableLines(qint64 saleId, QString *message);

struct ReturnResult {
  enum Outcome { Refused, Returned, Cancelled } outcome = Refused;
  qint64 FactorId = 0; // the return's
  QString message;     // the refusal, or what was done
  qint64 refundable = 0; // paid beyond what the sale now asks: may be paid back (Money::RecordRefund)
};
// A return of a sale: quantity per FactorDetailsId, each at most what was
// sold less what came back before. It is an invoice of its own (kind 4,
// "برگشت از فروش", numbered in its pair, dated today, ReturnOf the sale) whose
// lines are what came back at the sale's unit prices, its discount and tax the
// share of those quantities, so the sale less all its returns is exactly what
// is left; the stock comes back. An official sale on the tax queue sends a
// return entry. When everything has come back the sale is cancelled instead.
ReturnResult MakeReturn(qint64 saleId, const QHash<qint64, qint64> &quantities);


struct ConvertResult {
  bool converted = false;
  qint64 FactorNo = 0;            // the new sale number
  QVector<Shortage> shortages;    // one per short goods option; nothing changed then
  QString message;                // "not a pro-forma" and the like
  QString successText() const;    // "ش فاکتور : N" CR LF "با موفقیت به فاکتور تبدیل شد"
};

// Pro-forma -> sale: every goods option of the lines with a stock figure must
// have stock for the sum of its lines (no figure limits nothing, as in the
// editor); then stock moves once, the invoice becomes a sale dated
// today with the next sale number of its print type. All in one transaction.
ConvertResult ConvertProForma(qint64 factorId);

// Paid: one cash payment of what remains, dated today. Unpaid: every payment
// is deleted (their cheques as chequeFate says). Pro-formas, returns and
// cancelled sales never; false when nothing changed.
bool SetPaid(qint64 factorId, bool paid, Money::ChequeFate chequeFate = Money::ChequeFate::Delete);

} // namespace Invoices
