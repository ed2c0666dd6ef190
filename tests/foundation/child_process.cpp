/*
 * Runs a helper program from a given folder and waits for it. The constructor copies the
 * executable from ExeDir unless a file is already there, then starts it with that folder as
 * working directory; if the copy or start fails, no handle is stored and Wait returns DWORD(-1).
 * Wait returns the exit code, or kills the child after the timeout, and records the run time in
 * m_elapsedMs.
 */
#include "tests/foundation/child_process.h"

#include <cstdint>

#include "tests/foundation/test_files.h"

ChildProcess::ChildProcess(const std::wstring& exeName, const std::wstring& folder,
                           const std::wstring& arguments) {
  const std::wstring target = folder + L"\\" + exeName;
  // A copy made for an earlier run stays: Wine may still hold it briefly.
  if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
      !CopyFileW((ExeDir() + L"\\" + exeName).c_str(), target.c_str(), TRUE)) {
    return;
  }
  std::wstring commandLine = L"\"" + target + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  m_start = GetTickCount();
  if (CreateProcessW(target.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                     &startup, &process)) {
    CloseHandle(process.hThread);
    m_process = process.hProcess;
  }
}

ChildProcess::~ChildProcess() {
  if (m_process) CloseHandle(m_process);
}

DWORD ChildProcess::Wait(DWORD timeoutMs) {
  if (!m_process) return DWORD(-1);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(m_process, &code);
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(m_process, &created, &exited, &kernel, &user)) {
      // FILETIME counts 100 ns units, so dividing by 10000 gives milliseconds; for example,
      // 25,000,000 units is 2500 ms.
      auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
      m_elapsedMs = DWORD((ticks(exited) - ticks(created)) / 10000);
      return code;
    }
  } else {
    // On timeout the child is killed with code 1 and code stays STILL_ACTIVE. The time then falls
    // back to the tick count since start, as it also does when GetProcessTimes fails.
    TerminateProcess(m_process, 1);
    WaitForSingleObject(m_process, 5000);
  }
  m_elapsedMs = GetTickCount() - m_start;
  return code;
}
