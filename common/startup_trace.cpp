// Trace lines of start-up: a file named by the environment, or the log in
// debug mode. Any thread; the state is decided once and never freed.
#include "common/startup_trace.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "common/cmdline.h"
#include "common/critical_section.h"
#include "common/logger.h"
#include "common/never_destroyed.h"
#include "common/scoped_handle.h"

namespace {

constexpr wchar_t kTraceFileVariable[] = L"QUILLRUN_STARTUP_TRACE";

struct TraceState {
  TraceState() {
    wchar_t path[MAX_PATH] = {};
    const DWORD units = GetEnvironmentVariableW(kTraceFileVariable, path, MAX_PATH);
    if (units > 0 && units < MAX_PATH) file = path;
    on = !file.empty() || IsDebugMode();
  }
  bool on = false;
  std::wstring file;
  critical_section lock;
};

TraceState& State() {
  static NeverDestroyed<TraceState> state;
  return state.get();
}

Logger& TraceLog() {
  static Logger log("StartupTrace");
  return log;
}

uint64_t FileTimeUnits(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

double MsSinceProcessStart() {
  FILETIME created, ended, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return -1;
  GetSystemTimeAsFileTime(&now);
  return static_cast<double>(FileTimeUnits(now) - FileTimeUnits(created)) / 10000.0;
}

void WriteLine(const char* line) {
  TraceState& state = State();
  scoped_lock hold(state.lock);
  if (state.file.empty()) {
    TraceLog().LogTA("[StartupTrace]%s", line);
    return;
  }
  ScopedHandle file(CreateFileW(state.file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_valid()) return;
  DWORD written = 0;
  std::string text = std::string(line) + "\n";
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

bool IsStartupTraceOn() { return State().on; }

bool IsStartupTraceAskedFor() { return !State().file.empty(); }

void TraceStartupStep(const char* step) {
  if (!IsStartupTraceOn() || !step) return;
  char line[160] = {};
  snprintf(line, sizeof(line), "step %s %.1f", step, MsSinceProcessStart());
  WriteLine(line);
}

void TraceMemoryFigure(const char* origin, uint64_t bytes) {
  if (!IsStartupTraceOn() || !origin) return;
  char line[160] = {};
  snprintf(line, sizeof(line), "memory %s %llu", origin, static_cast<unsigned long long>(bytes));
  WriteLine(line);
}
