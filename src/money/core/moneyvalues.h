// Program-wide values of the payment and cheque windows, used on the
// user-interface thread only.
#pragma once

#include <QtGlobal>

extern qint64 PaymentFactorId; // the invoice the payment window records a payment of
// The cheques list opens on the cheques falling due (the sign-in notice sets it;
// the list clears it).
extern bool ChequeListDueOnly;
