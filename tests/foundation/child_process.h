// Runs a helper program of the foundation tests and waits for it.
#pragma once

#include <windows.h>

#include <string>

// Copies `exeName` from beside the test into `folder` (so that files it
// makes beside itself land there), runs it with `arguments` and returns its
// exit code; STILL_ACTIVE when it had to be killed after `timeoutMs`.
DWORD RunChildCopy(const std::wstring& exeName, const std::wstring& folder, const std::wstring& arguments,
                   DWORD timeoutMs = 60000);
