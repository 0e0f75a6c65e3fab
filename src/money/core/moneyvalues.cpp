/*
 * Defines the storage and starting values of the two shared globals.
 */
#include "money/core/moneyvalues.h"

qint64 PaymentFactorId = 0;
bool ChequeListDueOnly = false;
