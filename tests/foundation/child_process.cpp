#include "tests/foundation/child_process.h"

#include "tests/foundation/scratch_dir.h"

DWORD RunChildCopy(const std::wstring& exeName, const std::wstring& folder, const std::wstring& arguments,
                   DWORD timeoutMs) {
  const std::wstring target = folder + L"\\" + exeName;
  // A copy made for an earlier run stays: Wine may still hold it briefly.
  if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
      !CopyFileW((ExeDir() + L"\\" + exeName).c_str(), target.c_str(), TRUE)) {
    return DWORD(-1);
  }
  std::wstring commandLine = L"\"" + target + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(target.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    return DWORD(-2);
  }
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}
