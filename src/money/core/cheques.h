// Cheques received and issued: the list with its filters, the state changes
// (each kept with its date in ChequeStateChange) and the cheques falling due.
//
// States move forward only: in hand -> deposited / cleared / bounced /
// returned / endorsed (endorsing and depositing only for received cheques);
// deposited -> cleared / bounced; bounced -> returned. Cleared, returned and
// endorsed are final. A cheque that bounces or is returned no longer pays: its
// payment is deleted in the same transaction, and the invoice owes it again.
#pragma once

#include "money/core/payments.h"

#include <QString>
#include <QVector>

namespace Money {

QString ChequeStateName(int state);
QString DirectionName(int direction);

struct ChequeFilter {
  int Direction = 0;    // 0 = both
  int ChequeState = 0;  // 0 = any
  QString DueFrom;      // empty = no bound
  QString DueTo;
  qint64 PersonId = 0;  // 0 = anyone
  // Only cheques still open (in hand or deposited): the due list.
  bool openOnly = false;
};

struct ChequeRow {
  qint64 ChequeId = 0;
  qint64 PersonId = 0;
  QString PersonFullName;
  int Direction = 0;
  QString ChequeNo;
  QString BankName;
  QString BranchName;
  QString DueDate;
  qint64 Amount = 0;
  int ChequeState = 0;
  QString StateDate; // the date of the last change
  qint64 FactorId = 0; // the invoice it pays; 0 = none (any more)
  qint64 FactorNo = 0;
  QString Cmnt;
};

// Cheques by due date, then key.
QVector<ChequeRow> ListCheques(const ChequeFilter &filter);

// The open cheques due from today up to today + days, and the overdue ones.
QVector<ChequeRow> DueCheques(const QString &today, int days);

bool StateChangeAllowed(int direction, int from, int to);

struct ChangeResult {
  bool ok = false;
  QString message;
  bool paymentRemoved = false; // a bounce or return took the cheque's payment off its invoice
};

// Moves the cheque to the state on the date (endorsed: to the person);
// refused with the reason when the move is not allowed.
ChangeResult ChangeChequeState(qint64 chequeId, int state, const QString &date, qint64 toPersonId = 0,
                               const QString &cmnt = QString());

struct StateChange {
  int ChequeState = 0;
  QString ChangeDate;
  qint64 ToPersonId = 0;
  QString Cmnt;
};
QVector<StateChange> ChequeHistory(qint64 chequeId);

} // namespace Money
