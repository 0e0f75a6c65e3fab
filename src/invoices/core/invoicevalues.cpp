/*
 * Gives the shared invoice values their start state: appending lines, no invoice chosen.
 */
#include "invoices/core/invoicevalues.h"

qint64 EditFactorId = 0;
bool IsNewFactor = false;
qint64 PresetPersonId = 0;
int DefaultFactorTypeId = 1;
bool OpenPreviewAfterSave = false;
qint64 LastSavedFactorId = 0;
bool AddingLine = true;
qint64 CurrentKalaOptionId = 0;
qint64 PreviewFactorId = 0;
