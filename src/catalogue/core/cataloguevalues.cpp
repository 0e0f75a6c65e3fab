/*
 * Defines the variables the catalogue windows share, with their starting values: editors in create
 * mode, ids at zero, nothing saved or selected.
 */
#include "catalogue/core/cataloguevalues.h"

bool IsNewKalaGroup = true;
qint64 EditKalaGroupId = 0;
bool KalaGroupSaved = false;

bool IsNewKala = true;
qint64 EditKalaId = 0;
qint64 PresetKalaGroupId = 0;
bool KalaSaved = false;

bool IsNewKalaOption = true;
qint64 EditKalaOptionId = 0;
qint64 PresetKalaId = 0;
bool KalaOptionSaved = false;

qint64 SelectedKalaId = 0;
QString SelectedKalaName;
qint64 SelectedKalaOptionId = 0;
QString SelectedKalaOptionName;
qint64 StockCardOptionId = 0;
