// What the customer window tests share: a few customers in the database and
// the user's ways with the controls (typing, leaving, choosing).
#pragma once

#include "gui/catalogue_fixture.h"

#include <QString>

class QWidget;
class ZvCombo;

namespace PersonTest {

// 1 "علي رضايي" natural, active; 2 "شركت 100% سهامي" legal, active;
// 3 "مريم قزويني" natural, inactive, on an invoice; 4 "فروشگاه "نور" و 'ماه'"
// legal, inactive; 5 "a_b" natural, active.
void fillPeople();

// Types into the control as the user does: focus, then one key event per character.
void type(QWidget *control, const QString &text);
// The user leaves the control: its exit check runs.
void leave(QWidget *control);
// The user picks the entry of the combo with that text.
void choose(ZvCombo *box, const QString &text);
bool isRed(QWidget *control);
bool isGreen(QWidget *control);

} // namespace PersonTest
