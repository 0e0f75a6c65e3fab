// Program-wide values of the counter window, used on the user-interface thread only.
#pragma once

#include <QString>

// When set, a quick sale's receipt is written to this PDF file instead of
// going to the printer (a station without a receipt printer, the tests).
extern QString ReceiptPdfPath;
