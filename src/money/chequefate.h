// The question asked before payments by cheque go (an invoice deleted or
// marked unpaid): delete the cheques, or keep them as returned to the drawer.
#pragma once

#include "money/core/payments.h"

namespace MoneyWindows {
// Delete when the invoice has no cheque payment (nothing is asked then).
Money::ChequeFate AskChequeFate(qint64 factorId);
} // namespace MoneyWindows
