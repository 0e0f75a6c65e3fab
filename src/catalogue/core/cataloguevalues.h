// Program-wide values through which the catalogue windows hand records to each
// other: the opener sets the mode and the ids, opens the editor modally and
// reads the results after it closes. Plain variables, used on the
// user-interface thread only; none is reset except where noted.
#pragma once

#include <QString>

// Group editor.
extern bool IsNewKalaGroup;    // the editor creates a group (true) or edits one
extern qint64 EditKalaGroupId; // the group to edit; after a new group is stored, its id
extern bool KalaGroupSaved;    // false when the editor opens, true once it stored

// Goods editor.
extern bool IsNewKala;           // the editor creates goods (true) or edits them
extern qint64 EditKalaId;        // the goods to edit; after new goods are stored, their id
extern qint64 PresetKalaGroupId; // group preselected for new goods; after a save, the group chosen
extern bool KalaSaved;           // false when the editor opens, true once it stored

// Option editor.
extern bool IsNewKalaOption;    // the editor creates an option (true) or edits one
extern qint64 EditKalaOptionId; // the option to edit; after a new option is stored, its id
extern qint64 PresetKalaId;     // goods preselected for a new option; for an edit, the option's goods
extern bool KalaOptionSaved;    // false when the editor opens, true once it stored

// Goods search: the row the user picked. SelectedKalaId = 0 means no choice.
extern qint64 SelectedKalaId;
extern QString SelectedKalaName;
extern qint64 SelectedKalaOptionId;
extern QString SelectedKalaOptionName;

// Stock card: the option it shows.
extern qint64 StockCardOptionId;
