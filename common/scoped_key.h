// Owner of an open registry key on ScopedOwner; null means "no key". Reg*
// calls that hand out a key write it through out().
#pragma once

#include <windows.h>

#include "common/scoped_owner.h"

struct RegistryKeyTraits : NullIsInvalid<HKEY> {
  static void Free(HKEY key) { RegCloseKey(key); }
};

using ScopedKey = ScopedOwner<RegistryKeyTraits>;
