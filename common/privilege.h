#pragma once

#include <string>

// Enables a privilege in the process token; false when the token does not
// hold it (ERROR_NOT_ALL_ASSIGNED) or any call fails.
bool EnablePrivilege(const std::wstring& name);
