// Runs helper programs of the foundation tests.
#pragma once

#include <windows.h>

#include <string>

// A helper program copied from beside the test into `folder` (so that files
// it makes beside itself land there) and started with `arguments`.
class ChildProcess {
 public:
  ChildProcess(const std::wstring& exeName, const std::wstring& folder, const std::wstring& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit code; STILL_ACTIVE when it had to be killed after `timeoutMs`,
  // (DWORD)-1 when it could not be started.
  DWORD Wait(DWORD timeoutMs = 60000);
  // The process's lifetime once Wait saw it end.
  DWORD elapsedMs() const { return m_elapsedMs; }

 private:
  HANDLE m_process = nullptr;
  DWORD m_start = 0;
  DWORD m_elapsedMs = 0;
};

inline DWORD RunChildCopy(const std::wstring& exeName, const std::wstring& folder,
                          const std::wstring& arguments, DWORD timeoutMs = 60000) {
  return ChildProcess(exeName, folder, arguments).Wait(timeoutMs);
}
