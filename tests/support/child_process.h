// Child programs of the tests: started with a command line, waited for with a
// limit, their output read when asked for. The one way tests start programs
// they wait for.
#pragma once

#include <windows.h>

#include <string>

#include "common/scoped_handle.h"

namespace testsupport {

struct ChildOptions {
  std::wstring workDir;        // empty: the test's own current folder
  bool captureOutput = false;  // stdout and stderr collected by Wait
  // The command line is `arguments` alone, without the program's name first
  // (as a starter that passes only switches does).
  bool argumentsOnly = false;
};

class ChildProcess {
 public:
  // Starts `exe` with the command line "\"exe\" arguments" (see argumentsOnly).
  ChildProcess(const std::wstring& exe, const std::wstring& arguments, const ChildOptions& options = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return m_process.is_valid(); }
  // The exit code; STILL_ACTIVE when it had to be killed after `timeoutMs`,
  // (DWORD)-1 when it could not be started. With captured output, reads it
  // to its end first.
  DWORD Wait(DWORD timeoutMs = 60000);
  // The process's lifetime once Wait saw it end.
  DWORD elapsedMs() const { return m_elapsedMs; }
  const std::string& output() const { return m_output; }

 private:
  void ReadOutput();

  ScopedHandle m_process;
  ScopedHandle m_outputRead;
  DWORD m_start = 0;
  DWORD m_elapsedMs = 0;
  std::string m_output;
};

// Copies a helper program from beside the test into `folder` (so that files it
// makes beside itself land there) and returns the copy's path; empty when it
// cannot. A copy made for an earlier run stays: Wine may still hold it.
std::wstring CopyBesideTest(const std::wstring& exeName, const std::wstring& folder);

// A helper program copied into `folder` and run there to its end.
DWORD RunChildCopy(const std::wstring& exeName, const std::wstring& folder, const std::wstring& arguments,
                   DWORD timeoutMs = 60000);

// Runs `exe` to its end and returns what it printed on stdout and stderr;
// `exitCode` receives its exit code.
std::string RunAndCapture(const std::wstring& exe, const std::wstring& arguments, DWORD* exitCode = nullptr);

}  // namespace testsupport
