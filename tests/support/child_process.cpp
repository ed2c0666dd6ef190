/*
 * Starts a child program with CreateProcessW. When asked, its stdout and stderr are joined into
 * one pipe whose read end the test keeps. Wait reads that pipe to its end, then waits up to a
 * limit for the exit code and takes the child's lifetime from the process times. On timeout it
 * kills the child. CopyBesideTest, RunChildCopy and RunAndCapture build on this for helper
 * programs.
 */
#include "tests/support/child_process.h"

#include <cstdint>

#include "tests/support/test_files.h"

namespace testsupport {

ChildProcess::ChildProcess(const std::wstring& exe, const std::wstring& arguments,
                           const ChildOptions& options) {
  // An empty path, such as a failed CopyBesideTest result, leaves the object unstarted, so Wait
  // returns (DWORD)-1.
  if (exe.empty()) return;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  ScopedHandle outputWrite;
  if (options.captureOutput) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return;
    m_outputRead.reset(readEnd);
    outputWrite.reset(writeEnd);
    // Only the write end is passed to the child; the read end stays with the test.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  // CreateProcessW may modify the command-line buffer, so a writable string is passed.
  std::wstring commandLine = options.argumentsOnly ? arguments : L"\"" + exe + L"\" " + arguments;
  PROCESS_INFORMATION process = {};
  m_start = GetTickCount();
  if (CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, options.captureOutput ? TRUE : FALSE, 0,
                     nullptr, options.workDir.empty() ? nullptr : options.workDir.c_str(), &startup,
                     &process)) {
    // The thread handle is not needed; only the process handle is kept.
    CloseHandle(process.hThread);
    m_process.reset(process.hProcess);
  }
  // Our copy of the write end closes here, so reading ends with the child.
}

void ChildProcess::ReadOutput() {
  if (!m_outputRead.is_valid()) return;
  char buffer[4096];
  DWORD got = 0;
  // Reading ends when ReadFile fails or returns nothing, which happens once every write end is
  // closed.
  while (ReadFile(m_outputRead.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    m_output.append(buffer, got);
  }
  m_outputRead.reset();
}

DWORD ChildProcess::Wait(DWORD timeoutMs) {
  if (!started()) return DWORD(-1);
  ReadOutput();
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(m_process.get(), timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(m_process.get(), &code);
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(m_process.get(), &created, &exited, &kernel, &user)) {
      auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
      // FILETIME counts 100-ns units, so dividing by 10000 gives milliseconds; for example,
      // 25,000,000 units is 2500 ms.
      m_elapsedMs = DWORD((ticks(exited) - ticks(created)) / 10000);
      return code;
    }
  } else {
    TerminateProcess(m_process.get(), 1);
    WaitForSingleObject(m_process.get(), 5000);
  }
  // After a timeout, or when the process times cannot be read, the time is measured from just
  // before CreateProcessW.
  m_elapsedMs = GetTickCount() - m_start;
  return code;
}

std::wstring CopyBesideTest(const std::wstring& exeName, const std::wstring& folder) {
  const std::wstring target = folder + L"\\" + exeName;
  // The copy is made only when the target is absent. Passing TRUE to CopyFileW refuses to
  // overwrite an existing file.
  if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
      !CopyFileW((ExeDir() + L"\\" + exeName).c_str(), target.c_str(), TRUE)) {
    return L"";
  }
  return target;
}

DWORD RunChildCopy(const std::wstring& exeName, const std::wstring& folder, const std::wstring& arguments,
                   DWORD timeoutMs) {
  ChildOptions options;
  options.workDir = folder;
  return ChildProcess(CopyBesideTest(exeName, folder), arguments, options).Wait(timeoutMs);
}

std::string RunAndCapture(const std::wstring& exe, const std::wstring& arguments, DWORD* exitCode) {
  ChildOptions options;
  options.captureOutput = true;
  ChildProcess child(exe, arguments, options);
  const DWORD code = child.Wait(30000);
  // exitCode is left untouched when the child never started.
  if (exitCode && child.started()) *exitCode = code;
  return child.output();
}

}  // namespace testsupport
