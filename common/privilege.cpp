// Token privileges of the running process.
#include "common/privilege.h"

#include <windows.h>

#include "common/scoped_handle.h"

bool EnablePrivilege(const std::wstring& name) {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &opened)) return false;
  const ScopedHandle token(opened);
  bool enabled = false;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, name.c_str(), &privileges.Privileges[0].Luid)) {
    // Success of the call alone is not enough: a privilege the token does
    // not hold "succeeds" with ERROR_NOT_ALL_ASSIGNED.
    enabled = AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) &&
              GetLastError() != ERROR_NOT_ALL_ASSIGNED;
  }
  return enabled;
}
