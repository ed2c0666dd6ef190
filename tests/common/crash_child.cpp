// Child program of the crash tests: copied into a scratch folder, it installs
// the crash handler, starts a thread that waits for ever (as the program's
// HTTP workers do) and then crashes in the way argv[1] names. Each call of
// the crash callback appends its text and a line feed to "callback.txt".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/crash_handler.h"
#include "common/path_util.h"

namespace {

void AppendToFile(const wchar_t* name, const std::string& text) {
  std::wstring path = std::wstring(GetExeDir()) + L"\\" + name;
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
}

// Counts its live copies, so a call that comes after the stored callback
// was destroyed shows up as "destroyed" instead of an address.
int g_liveCallbacks = 0;
struct RecordingCallback {
  RecordingCallback() { ++g_liveCallbacks; }
  RecordingCallback(const RecordingCallback&) { ++g_liveCallbacks; }
  ~RecordingCallback() { --g_liveCallbacks; }
  void operator()(const std::string& address) const {
    AppendToFile(L"callback.txt", (g_liveCallbacks > 0 ? address : std::string("destroyed")) + "\n");
  }
};

// Registered before the callback is stored, so it runs after every
// exit-time destructor of the crash handler.
void CrashDuringExit() { *static_cast<volatile int*>(nullptr) = 2; }

LONG WINAPI ForeignFilter(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

DWORD WINAPI WaitForEver(void*) {
  Sleep(INFINITE);
  return 0;
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
int Recurse(volatile int depth) {
  volatile char frame[512];
  frame[0] = char(depth);
  return Recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "";
  if (scenario == "crash_during_exit") std::atexit(CrashDuringExit);
  InitCrashHandler();
  if (scenario.find("nocallback") == std::string::npos) SetCrashCallback(RecordingCallback());
  // What a library that installs its own filter later would get back.
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(ForeignFilter);
  AppendToFile(L"filter.txt", previous ? "not null" : "null");
  // A crash must end the whole process, not only the crashing thread.
  CloseHandle(CreateThread(nullptr, 0, WaitForEver, nullptr, 0, nullptr));

  if (scenario == "access_violation" || scenario == "access_violation_nocallback") {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (scenario == "stack_overflow") {
    return Recurse(0);
  } else if (scenario == "uncaught_cpp") {
    throw std::runtime_error("nobody catches this");
  } else if (scenario == "caught_cpp") {
    try {
      throw std::runtime_error("caught");
    } catch (const std::exception&) {
    }
  }
  return 0;
}
