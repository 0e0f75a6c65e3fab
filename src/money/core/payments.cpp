/*
 * Reads and writes the payments of invoices, the cheques they carry, and the Pay and PayDate marks
 * on Factor. LeftToPaySql holds the balance formula that the payment limit, the refund limit and
 * SyncPaid share; PaidState::remaining repeats it in C++, so the two must change together. The
 * outer writers open a Transaction, directly or through RecordPayment, then call the InTransaction
 * pieces, which open none themselves. A cheque is inserted before the payment that names it, and
 * SyncPaid runs after the payment rows have changed and before the commit.
 */
#include "money/core/payments.h"

#include "common/calendar.h"
#include "common/connection.h"
#include "common/fastquery.h"
#include "common/invoicekinds.h"
#include "common/records.h"
#include "invoices/core/invoice_store.h"
#include "money/core/moneytext.h"
#include "security/core/securityvalues.h"


namespace Money {

namespace {

constexpr int kCmntWidth = 250;

// An id of 0 means none and is stored as NULL; the ChequeId IS NOT NULL filters below rely on
// that.
QVariant nullIfZero(qint64 id) { return id == 0 ? QVariant() : QVariant(id); }

PayResult refuse(const QString &message) {
  PayResult r;
  r.message = message;
  return r;
}

// The result is below 0 when the shop owes the customer, and RecordPayment then refuses any
// positive amount.
qint64 leftToPay(qint64 factorId) {
  return TLib::ScalarQuery(QStringLiteral("SELECT ") + LeftToPaySql(QStringLiteral("f")) +
                               QStringLiteral(" FROM Factor f WHERE f.FactorId = ?"),
                           {factorId})
      .toLongLong();
}

// What the customer paid beyond his sale after its returns, up to what of this
// return has not been paid back; 0 for a return of a cancelled sale.
qint64 refundableLocked(qint64 returnId) {
  // The inner join yields no row, and so a result of 0, for a return that has no sale.
  TLib::FastQuery q(QStringLiteral("SELECT ") + LeftToPaySql(QStringLiteral("r")) + QStringLiteral(", ") +
                        LeftToPaySql(QStringLiteral("s")) +
                        QStringLiteral(" FROM Factor r JOIN Factor s ON s.FactorId = r.ReturnOf "
                                       "WHERE r.FactorId = ? AND r.FactorTypeId = 4 AND COALESCE(s.Cancelled, 0) = 0"),
                    {returnId});
  if (!q.next())
    return 0;
  // With a sale of 1000, payments of 800 and a return of 300, the sale's balance is -100 and the
  // return's is 300, so 100 may go back. Once that is paid the sale's balance is 0 and nothing
  // more is refundable.
  return qMax<qint64>(0, qMin(q.intValue(0), -q.intValue(1)));
}

} // namespace

QString PayKindName(int payKind) {
  switch (payKind) {
  case Cash: return QStringLiteral("نقد");
  case Card: return QStringLiteral("کارت");
  case Transfer: return QStringLiteral("حواله بانکی");
  case ByCheque: return QStringLiteral("چک");
  default: return QString();
  }
}

// Each SUM is NULL over no rows, and a single NULL would make the whole balance NULL, hence the
// COALESCE around every term. A total of 1000 with returns of 300, payments of 800 and refunds of
// 100 gives 0. The alias passed in must not be lr or lp, because the subqueries use those names
// for their own rows.
QString LeftToPaySql(const QString &f) {
  return QStringLiteral(
             "(COALESCE(%1.TotalPrice, 0) "
             "- COALESCE((SELECT SUM(lr.TotalPrice) FROM Factor lr WHERE lr.ReturnOf = %1.FactorId), 0) "
             "- COALESCE((SELECT SUM(lp.Amount) FROM FactorPayment lp WHERE lp.FactorId = %1.FactorId), 0) "
             "+ COALESCE((SELECT SUM(lp.Amount) FROM FactorPayment lp JOIN Factor lr ON lr.FactorId = lp.FactorId "
             "WHERE lr.ReturnOf = %1.FactorId), 0))")
      .arg(f);
}

PaidState ReadPaidState(qint64 factorId) {
  PaidState s;
  TLib::FastQuery q(QStringLiteral("SELECT FactorTypeId, COALESCE(TotalPrice, 0), "
                                   "(SELECT COALESCE(SUM(Amount), 0) FROM FactorPayment p WHERE p.FactorId = f.FactorId), "
                                   "(SELECT COALESCE(SUM(r.TotalPrice), 0) FROM Factor r WHERE r.ReturnOf = f.FactorId), "
                                   "(SELECT COALESCE(SUM(p.Amount), 0) FROM FactorPayment p JOIN Factor r ON "
                                   "r.FactorId = p.FactorId WHERE r.ReturnOf = f.FactorId) "
                                   "FROM Factor f WHERE f.FactorId = ?"),
                    {factorId});
  // A missing invoice comes back as zeros, which look like a settled one, so callers have to test
  // exists first.
  if (!q.next())
    return s;
  s.exists = true;
  s.FactorTypeId = int(q.intValue(0));
  s.TotalPrice = q.intValue(1);
  s.paid = q.intValue(2);
  s.returned = q.intValue(3);
  s.refunded = q.intValue(4);
  return s;
}

Settlement SettlementOf(qint64 factorId, const QString &asOfDate, const QVector<qint64> &returnIds) {
  Settlement s;
  QStringList ids;
  for (qint64 id : returnIds)
    ids << QString::number(id);
  // The ids go into the text as plain numbers, which keeps the count of placeholders fixed; with
  // no returns, 0 keeps the IN list from being empty.
  const QString returns = ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
  // The bound values must follow the order of the question marks: kinds and date of the cash sum,
  // date of the count, kinds of the refunds, then the invoice. PayDate is compared as text, which
  // matches date order because the dates are zero-padded yyyy/mm/dd.
  TLib::FastQuery q(QStringLiteral("SELECT COALESCE(f.TotalPrice, 0), "
                                   "(SELECT COALESCE(SUM(CASE WHEN p.PayKind IN (?, ?, ?) THEN p.Amount ELSE 0 END), 0) "
                                   "FROM FactorPayment p WHERE p.FactorId = f.FactorId AND p.PayDate <= ?), "
                                   "(SELECT COUNT(*) FROM FactorPayment p WHERE p.FactorId = f.FactorId AND p.PayDate <= ?), "
                                   "(SELECT COALESCE(SUM(r.TotalPrice), 0) FROM Factor r WHERE r.ReturnOf = f.FactorId "
                                   "AND r.FactorId IN (%1)), "
                                   "(SELECT COALESCE(SUM(p.Amount), 0) FROM FactorPayment p JOIN Factor r ON "
                                   "r.FactorId = p.FactorId WHERE r.ReturnOf = f.FactorId AND r.FactorId IN (%1) "
                                   "AND p.PayKind IN (?, ?, ?)) "
                                   "FROM Factor f WHERE f.FactorId = ?")
                        .arg(returns),
                    {Cash, Card, Transfer, asOfDate, asOfDate, Cash, Card, Transfer, factorId});
  if (!q.next())
    return s;
  const qint64 total = q.intValue(0) - q.intValue(3);
  s.payments = int(q.intValue(2));
  // Cash less cash refunds is held between 0 and the total after returns. A total of 1000 with a
  // return of 200, cash of 500 and a refund of 100 gives a total of 800, cap 400, insp 400 and
  // setm 3.
  s.cap = qBound(qint64(0), q.intValue(1) - q.intValue(4), qMax<qint64>(0, total));
  s.insp = total - s.cap;
  // The credit is tested first, so a total of 0 counts as all cash although cap is 0 too.
  s.setm = s.insp == 0 ? 1 : s.cap == 0 ? 2 : 3;
  return s;
}

QVector<Payment> Payments(qint64 factorId) {
  QVector<Payment> out;
  // The left join keeps payments that have no cheque, and the key settles the order of payments
  // made on the same day.
  TLib::FastQuery q(QStringLiteral("SELECT p.FactorPaymentId, p.PayDate, p.Amount, p.PayKind, IFNULL(p.ChequeId, 0), "
                                   "c.ChequeNo, p.Cmnt, IFNULL(p.UserId, 0) FROM FactorPayment p "
                                   "LEFT JOIN Cheque c ON c.ChequeId = p.ChequeId WHERE p.FactorId = ? "
                                   "ORDER BY p.PayDate, p.FactorPaymentId"),
                    {factorId});
  while (q.next()) {
    Payment p;
    p.FactorPaymentId = q.intValue(0);
    p.FactorId = factorId;
    p.PayDate = q.text(1);
    p.Amount = q.intValue(2);
    p.PayKind = int(q.intValue(3));
    p.ChequeId = q.intValue(4);
    p.ChequeNo = q.isNull(5) ? QString() : q.text(5);
    p.Cmnt = q.isNull(6) ? QString() : q.text(6);
    p.UserId = q.intValue(7);
    out.append(p);
  }
  return out;
}

// ---- Inside a transaction -------------------------------------------------------------

namespace InTransaction {

qint64 PaidSum(qint64 factorId) {
  return TLib::ScalarQuery(QStringLiteral("SELECT IFNULL(SUM(Amount), 0) FROM FactorPayment WHERE FactorId = ?"),
                           {factorId})
      .toLongLong();
}

// Goes from a return to its sale first, then marks that sale and each of its returns, because one
// payment or refund moves the balance they share. It reads the stored rows, so it has to run after
// they are written. For a missing invoice it returns false and leaves payDate untouched.
bool SyncPaid(qint64 factorId, QString *payDate) {
  int kind = 0;
  qint64 saleId = factorId;
  {
    TLib::FastQuery k(QStringLiteral("SELECT FactorTypeId, COALESCE(ReturnOf, 0) FROM Factor WHERE FactorId = ?"),
                      {factorId});
    if (!k.next())
      return false;
    kind = int(k.intValue(0));
    if (kind == InvoiceKinds::SaleReturn)
      saleId = k.intValue(1);
  }
  bool pay = false, ownPay = false;
  QVariant date, ownDate;
  qint64 left = 0;
  {
    // Settled by the last payment or return.
    TLib::FastQuery q(QStringLiteral("SELECT f.FactorTypeId, f.FactorDate, ") + LeftToPaySql(QStringLiteral("f")) +
                          QStringLiteral(", (SELECT MAX(d) FROM (SELECT p.PayDate AS d FROM FactorPayment p WHERE "
                                         "p.FactorId = f.FactorId UNION ALL SELECT r.FactorDate FROM Factor r WHERE "
                                         "r.ReturnOf = f.FactorId) x) "
                                         "FROM Factor f WHERE f.FactorId = ?"),
                      {saleId});
    if (q.next()) {
      left = q.intValue(2);
      // A balance below 0 still counts as paid, since the customer owes nothing; a pro-forma stays
      // unpaid whatever its balance.
      pay = q.intValue(0) != InvoiceKinds::ProForma && left <= 0;
      if (pay)
        date = q.isNull(3) ? q.value(1) : q.value(3); // nothing to pay (a zero total): paid on its own date
      // When unpaid, date is still a null QVariant, so this also clears a PayDate set earlier.
      TLib::ExecSql(QStringLiteral("UPDATE Factor SET Pay = ?, PayDate = ? WHERE FactorId = ?"),
                    {pay ? 1 : 0, date, saleId});
    }
  }
  if (saleId == factorId) {
    ownPay = pay;
    ownDate = date;
  }
  // Its returns: settled while nothing of the deal is owed back, on the day of
  // the return or of its last refund.
  QVector<std::pair<qint64, QVariant>> returns;
  {
    // The returns are collected first so that their updates run after this query has gone out of
    // scope.
    TLib::FastQuery r(QStringLiteral("SELECT r.FactorId, COALESCE((SELECT MAX(p.PayDate) FROM FactorPayment p WHERE "
                                     "p.FactorId = r.FactorId), r.FactorDate) FROM Factor r WHERE r.ReturnOf = ?"),
                      {saleId});
    while (r.next())
      returns.append({r.intValue(0), r.value(1)});
  }
  for (const auto &[id, when] : returns) {
    // Returns read the sale's balance from the other side. With a sale of 1000, 800 paid and a
    // return of 300, left is -100: the sale has Pay 1 and the return Pay 0. After a refund of 100,
    // left is 0 and both have Pay 1.
    const bool settled = left >= 0;
    TLib::ExecSql(QStringLiteral("UPDATE Factor SET Pay = ?, PayDate = ? WHERE FactorId = ?"),
                  {settled ? 1 : 0, settled ? when : QVariant(), id});
    if (id == factorId) {
      ownPay = settled;
      ownDate = settled ? when : QVariant();
    }
  }
  if (payDate)
    *payDate = ownDate.isNull() ? QString() : ownDate.toString();
  return ownPay;
}

// Leaves Pay and PayDate as they are, so the caller runs SyncPaid afterwards. A comment longer
// than kCmntWidth is cut, and an empty one is stored as NULL.
qint64 AddPayment(qint64 factorId, const QString &payDate, qint64 amount, int payKind, qint64 chequeId,
                  const QString &cmnt) {
  const qint64 id = TLib::NewMaxKey(QStringLiteral("FactorPaymentId"), QStringLiteral("FactorPayment"));
  TLib::ExecSql(QStringLiteral("INSERT INTO FactorPayment (FactorPaymentId, FactorId, PayDate, Amount, PayKind, "
                               "ChequeId, Cmnt, UserId) VALUES (?,?,?,?,?,?,?,?)"),
                {id, factorId, payDate, amount, payKind, nullIfZero(chequeId),
                 cmnt.isEmpty() ? QVariant() : QVariant(cmnt.left(kCmntWidth)), nullIfZero(CurrentUserId)});
  return id;
}

qint64 AddCheque(qint64 personId, int direction, const ChequeEntry &cheque, qint64 amount, const QString &date) {
  const qint64 id = TLib::NewMaxKey(QStringLiteral("ChequeId"), QStringLiteral("Cheque"));
  TLib::ExecSql(QStringLiteral("INSERT INTO Cheque (ChequeId, PersonId, Direction, ChequeNo, BankName, BranchName, "
                               "DueDate, Amount, ChequeState, Cmnt) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                {id, nullIfZero(personId), direction, cheque.ChequeNo.trimmed().left(30),
                 cheque.BankName.trimmed().left(50), cheque.BranchName.trimmed().left(50), cheque.DueDate, amount,
                 int(InHand), cheque.Cmnt.left(kCmntWidth)});
  // The first history row repeats the state just written on the cheque, so the history begins with
  // the cheque itself.
  AddStateChange(id, InHand, date, 0, QString());
  return id;
}

void AddStateChange(qint64 chequeId, int state, const QString &date, qint64 toPersonId, const QString &cmnt) {
  const qint64 id = TLib::NewMaxKey(QStringLiteral("ChequeStateChangeId"), QStringLiteral("ChequeStateChange"));
  TLib::ExecSql(QStringLiteral("INSERT INTO ChequeStateChange (ChequeStateChangeId, ChequeId, ChequeState, "
                               "ChangeDate, ToPersonId, UserId, Cmnt) VALUES (?,?,?,?,?,?,?)"),
                {id, chequeId, state, date, nullIfZero(toPersonId), nullIfZero(CurrentUserId),
                 cmnt.isEmpty() ? QVariant() : QVariant(cmnt.left(kCmntWidth))});
}

namespace {
// Called once the payment row is deleted, so that payment no longer refers to the cheque; an id of
// 0 means it had none.
void dropCheque(qint64 chequeId, ChequeFate fate) {
  if (chequeId == 0)
    return;
  if (fate == ChequeFate::Delete) {
    TLib::ExecSql(QStringLiteral("DELETE FROM Cheque WHERE ChequeId = ?"), {chequeId});
  } else {
    // The state is held both on the cheque and in its history, so a change has to write both.
    TLib::ExecSql(QStringLiteral("UPDATE Cheque SET ChequeState = ? WHERE ChequeId = ?"),
                  {int(ReturnedToDrawer), chequeId});
    AddStateChange(chequeId, ReturnedToDrawer, Invoices::Today(), 0, QStringLiteral("پرداخت آن حذف شد"));
  }
}
} // namespace

// The cheque ids are read before the delete because the payment rows are what links them to the
// invoice. Pay and PayDate are not recomputed here; ClearPayments calls SyncPaid after it.
void DeletePayments(qint64 factorId, ChequeFate fate) {
  QVector<qint64> cheques;
  {
    TLib::FastQuery q(QStringLiteral("SELECT ChequeId FROM FactorPayment WHERE FactorId = ? AND ChequeId IS NOT NULL"),
                      {factorId});
    while (q.next())
      cheques.append(q.intValue(0));
  }
  TLib::ExecSql(QStringLiteral("DELETE FROM FactorPayment WHERE FactorId = ?"), {factorId});
  for (qint64 id : cheques)
    dropCheque(id, fate);
}

} // namespace InTransaction

// ---- Own transactions -----------------------------------------------------------------

PayResult RecordPayment(const PaymentEntry &entry) {
  // Checks that need only the entry come first, so a plain input mistake is refused before a
  // transaction is opened.
  const QString date = entry.PayDate.isEmpty() ? Invoices::Today() : entry.PayDate;
  if (!ValidSolarDate(date))
    return refuse(QStringLiteral("تاریخ پرداخت معتبر نیست."));
  if (entry.PayKind < Cash || entry.PayKind > ByCheque)
    return refuse(QStringLiteral("نوع پرداخت را انتخاب کنید."));
  if (entry.Amount <= 0)
    return refuse(QStringLiteral("مبلغ پرداخت باید بیشتر از صفر باشد."));
  if (entry.PayKind == ByCheque) {
    if (!entry.cheque || entry.cheque->ChequeNo.trimmed().isEmpty())
      return refuse(QStringLiteral("شماره چک را وارد کنید."));
    if (!ValidSolarDate(entry.cheque->DueDate))
      return refuse(QStringLiteral("تاریخ سررسید چک معتبر نیست."));
  }
  // The balance is read in the same transaction as the insert it limits, and every refusal below
  // comes before the first write.
  Transaction tx;
  int kind = 0;
  qint64 personId = 0;
  {
    TLib::FastQuery h(QStringLiteral("SELECT FactorTypeId, IFNULL(PersonId, 0) FROM Factor WHERE FactorId = ?"),
                      {entry.FactorId});
    if (!h.next())
      return refuse(QStringLiteral("این فاکتور دیگر وجود ندارد."));
    kind = int(h.intValue(0));
    personId = h.intValue(1);
  }
  if (kind == InvoiceKinds::ProForma)
    return refuse(QStringLiteral("پیش فاکتور پرداخت ندارد."));
  if (kind == InvoiceKinds::SaleReturn && entry.PayKind == ByCheque)
    return refuse(QStringLiteral("پول برگشت از فروش با نقد، کارت یا حواله بانکی پس داده می‌شود."));
  // A return is limited by what the customer is owed, which can be less than the part of the
  // return not yet paid back.
  const qint64 remaining =
      kind == InvoiceKinds::SaleReturn ? refundableLocked(entry.FactorId) : leftToPay(entry.FactorId);
  if (kind == InvoiceKinds::SaleReturn && remaining <= 0)
    return refuse(QStringLiteral("از این برگشت از فروش چیزی برای پس دادن نمانده است."));
  // With a total of 1000 and 700 paid, 300 remains: an entry of 300 passes and 400 is refused with
  // both figures in the message.
  if (entry.Amount > remaining)
    return refuse(QStringLiteral("مبلغ %1 از مانده فاکتور (%2) بیشتر است.")
                      .arg(GroupedAmount(entry.Amount), GroupedAmount(remaining)));
  qint64 chequeId = 0;
  // Pro-formas and returns by cheque were refused above. A sale's cheque comes in from the
  // customer, and for the other kinds it is one the shop issues. Its amount is the payment's own.
  if (entry.PayKind == ByCheque)
    chequeId = InTransaction::AddCheque(personId, kind == InvoiceKinds::Sale ? Received : Issued,
                                        *entry.cheque, entry.Amount, date);
  PayResult r;
  r.paymentId = InTransaction::AddPayment(entry.FactorId, date, entry.Amount, entry.PayKind, chequeId, entry.Cmnt);
  InTransaction::SyncPaid(entry.FactorId);
  tx.commit();
  r.ok = true;
  return r;
}

// The balance here is read before RecordPayment opens its transaction. RecordPayment compares the
// amount with the balance again, so a payment made in between leads to a refusal and not to an
// overpayment.
PayResult PayRemainder(qint64 factorId) {
  const PaidState s = ReadPaidState(factorId);
  if (!s.exists)
    return refuse(QStringLiteral("این فاکتور دیگر وجود ندارد."));
  // A pro-forma is kept out of this branch so that it reaches RecordPayment and is refused there.
  if (s.remaining() <= 0 && s.FactorTypeId != InvoiceKinds::ProForma) {
    // Nothing left (a zero total): the mark follows the payments.
    Transaction tx;
    InTransaction::SyncPaid(factorId);
    tx.commit();
    PayResult r;
    r.ok = true;
    return r;
  }
  PaymentEntry e;
  e.FactorId = factorId;
  e.Amount = s.remaining();
  e.PayKind = Cash;
  return RecordPayment(e);
}

qint64 Refundable(qint64 returnId) { return refundableLocked(returnId); }

PayResult RecordRefund(qint64 returnId, int payKind) {
  // The range ends at Transfer, which shuts out ByCheque.
  if (payKind < Cash || payKind > Transfer)
    return refuse(QStringLiteral("پول برگشت از فروش با نقد، کارت یا حواله بانکی پس داده می‌شود."));
  PaymentEntry e;
  e.FactorId = returnId;
  e.Amount = refundableLocked(returnId); // checked again under the write lock
  e.PayKind = payKind;
  e.Cmnt = QStringLiteral("پس دادن پول برگشت از فروش");
  // Without this test RecordPayment would also refuse, but with the message about amounts not
  // above zero, which says nothing about the return.
  if (e.Amount <= 0)
    return refuse(QStringLiteral("از این برگشت از فروش چیزی برای پس دادن نمانده است."));
  return RecordPayment(e);
}

bool DeletePayment(qint64 factorPaymentId, ChequeFate fate) {
  Transaction tx;
  qint64 factorId = 0, chequeId = 0;
  {
    // The invoice and cheque ids are taken before the delete, since the steps after it need them
    // and the row is then gone.
    TLib::FastQuery q(QStringLiteral("SELECT FactorId, IFNULL(ChequeId, 0) FROM FactorPayment WHERE FactorPaymentId = ?"),
                      {factorPaymentId});
    if (!q.next())
      return false;
    factorId = q.intValue(0);
    chequeId = q.intValue(1);
  }
  TLib::ExecSql(QStringLiteral("DELETE FROM FactorPayment WHERE FactorPaymentId = ?"), {factorPaymentId});
  InTransaction::dropCheque(chequeId, fate);
  InTransaction::SyncPaid(factorId);
  tx.commit();
  return true;
}

int ClearPayments(qint64 factorId, ChequeFate fate) {
  Transaction tx;
  // Counted before the delete, in the same transaction, so the number returned is that of the rows
  // removed.
  const int count = TLib::ScalarQuery(QStringLiteral("SELECT COUNT(*) FROM FactorPayment WHERE FactorId = ?"),
                                      {factorId})
                        .toInt();
  InTransaction::DeletePayments(factorId, fate);
  InTransaction::SyncPaid(factorId);
  tx.commit();
  return count;
}

bool HasChequePayments(qint64 factorId) {
  return TLib::ScalarQuery(
             QStringLiteral("SELECT COUNT(*) FROM FactorPayment WHERE FactorId = ? AND ChequeId IS NOT NULL"),
             {factorId})
             .toLongLong() > 0;
}

} // namespace Money
