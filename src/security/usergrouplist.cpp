/*
 * Fills a combo with the groups UsersStore returns; a null combo is ignored.
 */
#include "security/usergrouplist.h"

#include "security/core/users_store.h"
#include "windowservices/editorparts.h"

namespace TLib {

void CreateUserGroupList(ZvCombo *combo) {
  if (combo)
    EditorParts::fillCombo(combo, UsersStore::UserGroups());
}

} // namespace TLib
