// The group choice box of the users windows.
#pragma once

class ZvCombo;

namespace TLib {

// Fills the combo with every group except group 0, in table order: text
// GroupName, value GroupUserId. Nothing is selected.
void CreateUserGroupList(ZvCombo *combo);

} // namespace TLib
