/*
 * Lists cheques and moves them from one state to the next. The filtered list and the due list
 * share one SELECT, which brings in the person, the date of the last change and the invoice paid.
 * A change of state is first checked against the permitted moves; then the cheque's row, its
 * history and, on a bounce or a return to the drawer, the removal of its payment are written in
 * one transaction. The current state is kept on the cheque itself and the history is a separate
 * table, so both have to be written together.
 */
#include "money/core/cheques.h"

#include "common/connection.h"
#include "common/fastquery.h"
#include "common/records.h"
#include "money/core/moneytext.h"

namespace Money {

// An unknown state gives an empty text, which also appears as such in the refusal message of
// ChangeChequeState.
QString ChequeStateName(int state) {
  switch (state) {
  case InHand: return QStringLiteral("نزد صندوق");
  case Deposited: return QStringLiteral("واگذار شده به بانک");
  case Cleared: return QStringLiteral("وصول شده");
  case Bounced: return QStringLiteral("برگشتی");
  case ReturnedToDrawer: return QStringLiteral("عودت به صاحب چک");
  case Endorsed: return QStringLiteral("خرج شده");
  default: return QString();
  }
}

// Any value other than Issued, 0 included, is named as received.
QString DirectionName(int direction) {
  return direction == Issued ? QStringLiteral("پرداختی") : QStringLiteral("دریافتی");
}

namespace {

// The columns are read by position in read(), so the two must change together. The left joins keep
// cheques that have no person or no longer pay an invoice. The date of the last change comes from
// the highest ChequeStateChangeId, that is the change recorded last, even if an earlier one bears
// a later date.
const QString kSelect = QStringLiteral(
    "SELECT c.ChequeId, IFNULL(c.PersonId, 0), p.PersonFullName, c.Direction, c.ChequeNo, c.BankName, c.BranchName, "
    "c.DueDate, c.Amount, c.ChequeState, "
    "(SELECT h.ChangeDate FROM ChequeStateChange h WHERE h.ChequeId = c.ChequeId "
    " ORDER BY h.ChequeStateChangeId DESC LIMIT 1), "
    "IFNULL(fp.FactorId, 0), IFNULL(f.FactorNo, 0), c.Cmnt "
    "FROM Cheque c LEFT JOIN Person p ON p.PersonId = c.PersonId "
    "LEFT JOIN FactorPayment fp ON fp.ChequeId = c.ChequeId LEFT JOIN Factor f ON f.FactorId = fp.FactorId ");

// The condition is either empty or a whole WHERE clause, with its values in the order of its
// placeholders. The key settles the order of cheques due on the same date.
QVector<ChequeRow> read(const QString &where, const QVariantList &params) {
  QVector<ChequeRow> out;
  TLib::FastQuery q(kSelect + where + QStringLiteral(" ORDER BY c.DueDate, c.ChequeId"), params);
  auto text = [&q](int i) { return q.isNull(i) ? QString() : q.text(i); };
  while (q.next()) {
    ChequeRow r;
    r.ChequeId = q.intValue(0);
    r.PersonId = q.intValue(1);
    r.PersonFullName = text(2);
    r.Direction = int(q.intValue(3));
    r.ChequeNo = text(4);
    r.BankName = text(5);
    r.BranchName = text(6);
    r.DueDate = text(7);
    r.Amount = q.intValue(8);
    r.ChequeState = int(q.intValue(9));
    r.StateDate = text(10);
    r.FactorId = q.intValue(11);
    r.FactorNo = q.intValue(12);
    r.Cmnt = text(13);
    out.append(r);
  }
  return out;
}

} // namespace

// Each condition is added together with its value, which keeps the placeholders and the parameters
// in step. All conditions must hold at once, so openOnly together with the state Cleared finds
// nothing. Both due dates are inclusive.
QVector<ChequeRow> ListCheques(const ChequeFilter &f) {
  QStringList where;
  QVariantList params;
  if (f.Direction != 0)
    where << QStringLiteral("c.Direction = ?"), params << f.Direction;
  if (f.ChequeState != 0)
    where << QStringLiteral("c.ChequeState = ?"), params << f.ChequeState;
  if (f.openOnly)
    where << QStringLiteral("c.ChequeState IN (1, 2)");
  if (!f.DueFrom.isEmpty())
    where << QStringLiteral("c.DueDate >= ?"), params << f.DueFrom;
  if (!f.DueTo.isEmpty())
    where << QStringLiteral("c.DueDate <= ?"), params << f.DueTo;
  if (f.PersonId != 0)
    where << QStringLiteral("c.PersonId = ?"), params << f.PersonId;
  return read(where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")), params);
}

// Leaves the direction open, so received and issued cheques both appear. Negative days count as 0,
// and if AddDays gives no date the list ends at today; without that fallback an empty bound would
// let in open cheques of any due date.
QVector<ChequeRow> DueCheques(const QString &today, int days) {
  ChequeFilter f;
  f.openOnly = true;
  f.DueTo = AddDays(today, qMax(0, days));
  if (f.DueTo.isEmpty())
    f.DueTo = today;
  return ListCheques(f); // overdue ones have no lower bound
}

// No state leads to itself, so repeating a change is refused. An issued cheque in hand may be
// cleared, bounced or returned, but not deposited or endorsed. The default covers the final states
// and unknown values alike.
bool StateChangeAllowed(int direction, int from, int to) {
  const bool received = direction == Received;
  switch (from) {
  case InHand:
    return to == Cleared || to == Bounced || to == ReturnedToDrawer ||
           (received && (to == Deposited || to == Endorsed));
  case Deposited: return to == Cleared || to == Bounced;
  case Bounced: return to == ReturnedToDrawer;
  default: return false;
  }
}

// Each refusal comes before the first write and carries its reason in the message, with ok left
// false. The person is required for an endorsement and recorded as 0 for any other state.
ChangeResult ChangeChequeState(qint64 chequeId, int state, const QString &date, qint64 toPersonId,
                               const QString &cmnt) {
  ChangeResult r;
  if (!ValidSolarDate(date)) {
    r.message = QStringLiteral("تاریخ تغییر وضعیت معتبر نیست.");
    return r;
  }
  if (state == Endorsed && toPersonId <= 0) {
    r.message = QStringLiteral("شخصی را که چک به او واگذار می‌شود انتخاب کنید.");
    return r;
  }
  // The transaction starts before the present state is read, so the check and the writes that rest
  // on it belong to the same transaction.
  Transaction tx;
  int direction = 0, from = 0;
  {
    TLib::FastQuery q(QStringLiteral("SELECT Direction, ChequeState FROM Cheque WHERE ChequeId = ?"), {chequeId});
    if (!q.next()) {
      r.message = QStringLiteral("این چک دیگر وجود ندارد.");
      return r;
    }
    direction = int(q.intValue(0));
    from = int(q.intValue(1));
  }
  if (!StateChangeAllowed(direction, from, state)) {
    r.message = QStringLiteral("چک «%1» را نمی‌توان «%2» کرد.").arg(ChequeStateName(from), ChequeStateName(state));
    return r;
  }
  QString note = cmnt;
  if (state == Bounced || state == ReturnedToDrawer) {
    QVector<qint64> invoices;
    {
      // The invoice keys are collected before the delete, since afterwards nothing links the
      // cheque to them. SyncPaid then runs for each invoice once the payment is gone; called
      // earlier, it would still find it there.
      TLib::FastQuery q(QStringLiteral("SELECT FactorId FROM FactorPayment WHERE ChequeId = ?"), {chequeId});
      while (q.next())
        invoices.append(q.intValue(0));
    }
    if (!invoices.isEmpty()) {
      TLib::ExecSql(QStringLiteral("DELETE FROM FactorPayment WHERE ChequeId = ?"), {chequeId});
      for (qint64 id : invoices)
        InTransaction::SyncPaid(id);
      r.paymentRemoved = true;
    }
  }
  TLib::ExecSql(QStringLiteral("UPDATE Cheque SET ChequeState = ? WHERE ChequeId = ?"), {state, chequeId});
  InTransaction::AddStateChange(chequeId, state, date, state == Endorsed ? toPersonId : 0, note);
  tx.commit();
  r.ok = true;
  return r;
}

// Ordered by key, so the changes come in the order they were recorded, whatever their dates.
QVector<StateChange> ChequeHistory(qint64 chequeId) {
  QVector<StateChange> out;
  TLib::FastQuery q(QStringLiteral("SELECT ChequeState, ChangeDate, IFNULL(ToPersonId, 0), Cmnt FROM ChequeStateChange "
                                   "WHERE ChequeId = ? ORDER BY ChequeStateChangeId"),
                    {chequeId});
  while (q.next())
    out.append({int(q.intValue(0)), q.text(1), q.intValue(2), q.isNull(3) ? QString() : q.text(3)});
  return out;
}

} // namespace Money
