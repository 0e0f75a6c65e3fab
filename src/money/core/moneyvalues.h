// Program-wide values of the payment and cheque windows, used on the
// user-interface thread only.
#pragma once

#include <QtGlobal>

extern qint64 PaymentFactorId; // the invoice the payment window records a payment of
