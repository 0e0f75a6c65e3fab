// Settings of the business (Setting rows) and the per-user store of the program.
#pragma once

#include <QString>

namespace TLib {

// SettingValue of the named Setting row; empty when the row is missing.
QString ReadSetting(const QString &name);
// Updates the named row's value. Never inserts: a missing row stays missing.
// Returns whether a row was changed. Database errors reach the caller.
bool WriteSetting(const QString &name, const QString &value);

// Per-user values (the program's own key of the user's settings store).
// GetSetting never fails: empty text when missing or unreadable.
QString GetSetting(const QString &strVarName);
// Throws ZvError when the store cannot be written.
void SaveSetting(const QString &strVarName, const QString &strValue);

} // namespace TLib
