// Runs a program to its end and watches it from outside: when its window
// is first painted, its peak working set, and the CPU time of the thread
// that owns its window. The figures go to a JSON report file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace run_driver {

struct RunRequest {
  std::wstring program;
  std::wstring arguments;    // the command line after the program
  std::wstring windowClass;  // the window to watch
  std::wstring reportPath;
  DWORD timeoutMs = 600000;  // then the program is terminated
  bool endOnWindow = false;  // terminate the program once its window is painted
};

struct CpuSample {
  double atMs;   // since the start
  double cpuMs;  // user and kernel time of the window's thread so far
};

struct RunReport {
  bool started = false;
  DWORD startError = 0;
  DWORD exitCode = 0;
  bool terminated = false;  // by us: time-out or endOnWindow
  double windowMs = -1;     // first painted window, since the start; -1: never
  SIZE windowSize = {0, 0};
  SIZE_T peakWorkingSet = 0;
  double elapsedMs = 0;
  std::vector<CpuSample> uiCpu;
};

RunReport RunAndWatch(const RunRequest& request);
bool WriteReport(const std::wstring& path, const RunReport& report);

}  // namespace run_driver
