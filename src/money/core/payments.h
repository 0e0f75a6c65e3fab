// Payments of sales and purchases (FactorPayment) and the cheques they carry.
//
// Rule kept by every write here and by the invoice save: for every invoice the
// payments add up to at most its TotalPrice. What a sale still asks is its
// total less its returns' totals, less its payments, plus what was paid back
// on its returns (the payments of a return are refunds to the customer); below
// 0 the shop owes the customer. Pay = 1 exactly when nothing is left to ask,
// and PayDate is then the date of the last payment or return (NULL while
// unpaid). A return's Pay says that nothing of the deal is owed back to the
// customer. Pro-formas take no payments. Each write is one transaction.
//
// Database errors come out as ZvError("EDatabaseError"); nothing is written then.
#pragma once

#include <QString>
#include <QVector>
#include <optional>

namespace Money {

enum PayKind { Cash = 1, Card = 2, Transfer = 3, ByCheque = 4 };
enum ChequeDirection { Received = 1, Issued = 2 };
enum ChequeState { InHand = 1, Deposited = 2, Cleared = 3, Bounced = 4, ReturnedToDrawer = 5, Endorsed = 6 };

// What becomes of the cheque of a payment that goes: deleted with it, or kept
// and marked returned to its drawer.
enum class ChequeFate { Delete, Return };

QString PayKindName(int payKind);

struct ChequeEntry {
  QString ChequeNo;
  QString BankName;
  QString BranchName;
  QString DueDate; // Solar yyyy/mm/dd
  QString Cmnt;
};

struct PaymentEntry {
  qint64 FactorId = 0;
  QString PayDate; // empty: today
  qint64 Amount = 0;
  int PayKind = Cash;
  QString Cmnt;
  std::optional<ChequeEntry> cheque; // required for ByCheque, ignored otherwise
};

struct Payment {
  qint64 FactorPaymentId = 0;
  qint64 FactorId = 0;
  QString PayDate;
  qint64 Amount = 0;
  int PayKind = Cash;
  qint64 ChequeId = 0; // 0 = none
  QString ChequeNo;
  QString Cmnt;
  qint64 UserId = 0;
};

struct PayResult {
  bool ok = false;
  QString message; // the refusal in Persian
  qint64 paymentId = 0;
};

// SQL over a Factor row named `f`: what the invoice still asks (see above);
// for a return, what of it has not been paid back.
QString LeftToPaySql(const QString &f);

// What an invoice owes and has been paid. For a sale, returned and refunded
// are its returns' totals and what was paid back on them.
struct PaidState {
  bool exists = false;
  int FactorTypeId = 0;
  qint64 TotalPrice = 0;
  qint64 paid = 0;
  qint64 returned = 0;
  qint64 refunded = 0;
  qint64 remaining() const { return TotalPrice - returned - paid + refunded; }
};
PaidState ReadPaidState(qint64 factorId);

// The invoice's payments, oldest first.
QVector<Payment> Payments(qint64 factorId);

// Records one payment: refused (with the reason) for a pro-forma or a missing
// invoice, an amount not above 0 or above what remains, a cheque without its
// number or due date, or a bad date.
PayResult RecordPayment(const PaymentEntry &entry);

// One cash payment of what remains, dated today.
PayResult PayRemainder(qint64 factorId);

// What of a return may be paid back now: the part of it the customer had
// paid beyond what his sale asks after its returns (0 when nothing).
qint64 Refundable(qint64 returnId);
// Pays back Refundable(returnId) today by cash, card or transfer, recorded as
// a payment of the return; refused when nothing is refundable.
PayResult RecordRefund(qint64 returnId, int payKind);

// Deletes one payment (its cheque as fate says); false when it is gone.
bool DeletePayment(qint64 factorPaymentId, ChequeFate fate);

// Deletes every payment of the invoice (their cheques as fate says): the
// invoice is unpaid again. Returns how many went.
int ClearPayments(qint64 factorId, ChequeFate fate);

// Whether any payment of the invoice is by cheque (the caller asks about their fate).
bool HasChequePayments(qint64 factorId);

// How a sale is settled as of a date, from its payments made by then, as the
// tax system counts it: cash, card and transfer are cash; a cheque and what is
// unpaid are credit. The given returns of it come off its total, and what was
// paid back on them in cash, card or transfer off its cash. setm 1 all cash,
// 2 no cash (credit), 3 mixed; cap the cash, insp the credit (of the total);
// payments how many rows were counted.
struct Settlement {
  int setm = 2;
  qint64 cap = 0;
  qint64 insp = 0;
  int payments = 0;
};
Settlement SettlementOf(qint64 factorId, const QString &asOfDate, const QVector<qint64> &returnIds = {});

// ---- Pieces for writes that already hold a transaction (the invoice save, delete) ----
namespace InTransaction {
qint64 PaidSum(qint64 factorId);
// Recomputes Pay and PayDate of the invoice from its payments and returns;
// for a return or a sale, of the sale and all its returns. Returns the
// invoice's own Pay.
bool SyncPaid(qint64 factorId, QString *payDate = nullptr);
// Appends a payment without checks (the caller checked the amount).
qint64 AddPayment(qint64 factorId, const QString &payDate, qint64 amount, int payKind, qint64 chequeId,
                  const QString &cmnt);
void DeletePayments(qint64 factorId, ChequeFate fate);
// The key of a new cheque row, and its first state row.
qint64 AddCheque(qint64 personId, int direction, const ChequeEntry &cheque, qint64 amount, const QString &date);
void AddStateChange(qint64 chequeId, int state, const QString &date, qint64 toPersonId, const QString &cmnt);
} // namespace InTransaction

} // namespace Money
