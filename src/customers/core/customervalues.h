// Program-wide values through which the customer windows hand records to each
// other: the opener sets them, opens the window modally and reads the results
// after it closes. Plain variables, used on the user-interface thread only.
#pragma once

#include <QString>

// Customer editor: the opener sets 0; after a stored customer, its number.
extern qint64 NewPersonId;

// Customer search. Every opener sets PersonSearchHideNew (nothing clears it).
extern bool PersonSearchHideNew; // hide the search's new-customer button (Insert still works)
extern qint64 SelectedPersonId;  // the chosen customer; 0 when none was chosen
extern QString SelectedPersonName; // its name; empty when none (Escape keeps the old one)

// The customer whose file the customer file window opens.
extern qint64 DocPersonId;
