/*
 * Gives the values shared by the customer windows their one definition, each starting at zero,
 * false or empty.
 */
#include "customers/core/customervalues.h"

qint64 NewPersonId = 0;

bool PersonSearchHideNew = false;
qint64 SelectedPersonId = 0;
QString SelectedPersonName;

qint64 DocPersonId = 0;
