/*
 * Defines the receipt path shared by the program; it starts empty.
 */
#include "counter/core/countervalues.h"

QString ReceiptPdfPath;
