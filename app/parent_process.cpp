// Finds the parent process through the native process query and a process
// snapshot. Any thread may call it.
#include "app/parent_process.h"

#include <windows.h>
#include <tlhelp32.h>

#include "common/logger.h"
#include "common/scoped_handle.h"

namespace {

// ProcessBasicInformation's record, pointer-sized fields as the system lays
// them out (24 bytes in a 32-bit process).
struct BasicProcessInfo {
  LONG exitStatus;
  PVOID pebBaseAddress;
  ULONG_PTR affinityMask;
  LONG basePriority;
  ULONG_PTR uniqueProcessId;
  ULONG_PTR inheritedFromUniqueProcessId;
};
#ifndef _WIN64
static_assert(sizeof(BasicProcessInfo) == 24, "ProcessBasicInformation record");
#endif

using QueryInformationProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kProcessBasicInformation = 0;

bool GetParentProcessId(Logger& logger, DWORD& parentId) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll");
  auto query = ntdll ? reinterpret_cast<QueryInformationProcessFn>(
                           reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")))
                     : nullptr;
  if (!query) {
    const DWORD error = GetLastError();
    logger.LogE(L"[MiniManager]load function NtQueryInformationProcess failed! error=%d", error);
    return false;
  }
  ScopedHandle self(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId()));
  BasicProcessInfo info = {};
  // A process that cannot be opened counts as a failed query (invalid handle).
  const LONG status =
      query(self.is_valid() ? self.get() : nullptr, kProcessBasicInformation, &info, sizeof(info), nullptr);
  if (status < 0) {
    const DWORD error = GetLastError();
    logger.LogE(L"[MiniManager]NtQueryInformationProcess failed! error=%d", error);
    return false;
  }
  parentId = static_cast<DWORD>(info.inheritedFromUniqueProcessId);
  return true;
}

std::wstring FindProcessName(Logger& logger, DWORD processId) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  if (!snapshot.is_valid() || !Process32FirstW(snapshot.get(), &entry)) {
    const DWORD error = GetLastError();
    logger.LogE(L"[MiniManager]GetParentProcessName failed! error=%d", error);
    return std::wstring();
  }
  do {
    if (entry.th32ProcessID == processId) return entry.szExeFile;
  } while (Process32NextW(snapshot.get(), &entry));
  return std::wstring();
}

}  // namespace

std::wstring GetParentProcessName(Logger& logger) {
  DWORD parentId = 0;
  if (!GetParentProcessId(logger, parentId)) return std::wstring();
  return FindProcessName(logger, parentId);
}
