// Program-wide values through which the openers drive the invoice editor and
// the editor hands the saved invoice back. Plain variables, used on the
// user-interface thread only.
#pragma once

#include <QtGlobal>

extern qint64 EditFactorId;        // invoice to edit; after a new invoice is saved, its id
extern bool IsNewFactor;           // the editor writes a new invoice
extern qint64 PresetPersonId;      // customer preselected for a new invoice; cleared once used
extern int DefaultFactorTypeId;    // kind preselected for a new invoice (1 sale, 2 purchase, 3 pro-forma)
extern bool OpenPreviewAfterSave;  // after a save the opener shows the saved invoice
extern qint64 LastSavedFactorId;   // set by the save when OpenPreviewAfterSave is set
extern bool AddingLine;            // the next line stored is appended (true) or rewrites the loaded one
extern qint64 CurrentKalaOptionId; // option of the line in the editor's entry panel
extern qint64 PreviewFactorId;     // invoice the preview window shows
