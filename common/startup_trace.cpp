// Trace lines of start-up, into the log in debug mode. Any thread.
#include "common/startup_trace.h"

#include <windows.h>

#include <cstdio>

#include "common/cmdline.h"
#include "common/logger.h"

namespace {

// Built on first use, not at load time. A trace step from any thread finds the logger constructed,
// because C++ initialises a function-local static once and in a thread-safe way.
Logger& TraceLog() {
  static Logger log("StartupTrace");
  return log;
}

uint64_t FileTimeUnits(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// FILETIME counts 100-nanosecond units, so the difference divided by 10000 is milliseconds; for
// example, 25,000,000 units give 2500.0. When the process times cannot be read, it returns -1,
// which the trace prints as -1.0.
double MsSinceProcessStart() {
  FILETIME created, ended, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return -1;
  GetSystemTimeAsFileTime(&now);
  return static_cast<double>(FileTimeUnits(now) - FileTimeUnits(created)) / 10000.0;
}

void WriteLine(const char* line) { TraceLog().LogTA("[StartupTrace]%s", line); }

}  // namespace

bool IsStartupTraceOn() { return IsDebugMode(); }

void TraceStartupStep(const char* step) {
  if (!IsStartupTraceOn() || !step) return;
  char line[160] = {};
  // The line holds 160 bytes. snprintf cuts a longer step name short but still ends the line with
  // a NUL.
  snprintf(line, sizeof(line), "step %s %.1f", step, MsSinceProcessStart());
  WriteLine(line);
}

void TraceMemoryFigure(const char* origin, uint64_t bytes) {
  if (!IsStartupTraceOn() || !origin) return;
  char line[160] = {};
  snprintf(line, sizeof(line), "memory %s %llu", origin, static_cast<unsigned long long>(bytes));
  WriteLine(line);
}
