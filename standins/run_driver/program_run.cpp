/*
 * Starts a program, then polls it every couple of milliseconds until it exits, runs past its
 * time-out or is ended once its window is painted, recording what it sees in a RunReport.
 * RunAndWatch owns the process handles and the clock. Watch holds references to the request and
 * the report; on each pass it looks for the watched window, notes when that window is first
 * painted, and every 100 ms samples the peak working set and the CPU time of the window's thread.
 * WriteReport then prints the finished report as one JSON object.
 */
#include "program_run.h"

#include <psapi.h>

#include <cstdio>
#include <string>

#include "window_finder.h"

namespace run_driver {
namespace {

// kPollMs is the sleep between two looks; kSampleEveryMs is the spacing of the memory and CPU
// samples.
constexpr DWORD kPollMs = 2;
constexpr double kSampleEveryMs = 100;

class Stopwatch {
 public:
  Stopwatch() {
    QueryPerformanceFrequency(&m_frequency);
    QueryPerformanceCounter(&m_start);
  }
  double ElapsedMs() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Converts counter ticks to milliseconds: 30,000 ticks at a frequency of 10,000,000 per second
    // give 3 ms.
    return static_cast<double>(now.QuadPart - m_start.QuadPart) * 1000.0 / m_frequency.QuadPart;
  }

 private:
  LARGE_INTEGER m_frequency;
  LARGE_INTEGER m_start;
};

double ToMs(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  // A FILETIME counts 100-ns units, so dividing by 10,000 gives milliseconds: 25,000,000 units are
  // 2,500 ms.
  return static_cast<double>(value.QuadPart) / 10000.0;
}

// CPU time of the thread that owns the window, or -1.
double ThreadCpuMs(HWND window) {
  // A window that is gone yields thread id 0, so OpenThread fails and the result is -1.
  const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
  HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
  if (!thread) return -1;
  FILETIME created, ended, kernel, user;
  const BOOL ok = GetThreadTimes(thread, &created, &ended, &kernel, &user);
  CloseHandle(thread);
  return ok ? ToMs(kernel) + ToMs(user) : -1;
}

// Keeps the largest figure seen. A failed query returns the earlier figure, so the value never
// goes down.
SIZE_T PeakWorkingSet(HANDLE process, SIZE_T known) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) return known;
  return counters.PeakWorkingSetSize > known ? counters.PeakWorkingSetSize : known;
}

// Returns empty when the path has no separator. RunAndWatch then passes null, and the child starts
// in the current folder.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

class Watch {
 public:
  Watch(const RunRequest& request, RunReport& report, HANDLE process, DWORD pid)
      : m_request(request), m_report(report), m_process(process), m_pid(pid) {}

  // One look at the program; false once it should be ended.
  bool Look(double now) {
    // Searches again while no window is held or the held one is hidden, so a hidden window found
    // early is replaced once a visible one exists. A failed search keeps the old handle.
    if (!m_window || !IsWindowVisible(m_window)) {
      if (HWND found = FindProcessWindow(m_pid, m_request.windowClass)) m_window = found;
    }
    // windowMs stays below 0 only until the first paint, so this block runs at most once.
    if (m_window && m_report.windowMs < 0 && IsPaintedOnScreen(m_window)) {
      m_report.windowMs = now;
      RECT rect = {};
      GetWindowRect(m_window, &rect);
      m_report.windowSize = SIZE{rect.right - rect.left, rect.bottom - rect.top};
      if (m_request.endOnWindow) return false;
    }
    // m_lastSample starts at -100, so the very first look already takes a sample.
    if (now - m_lastSample >= kSampleEveryMs) {
      m_lastSample = now;
      m_report.peakWorkingSet = PeakWorkingSet(m_process, m_report.peakWorkingSet);
      if (m_window && IsWindow(m_window)) {
        const double cpu = ThreadCpuMs(m_window);
        // Each sample holds the thread's total CPU time so far, not the time since the previous
        // sample.
        if (cpu >= 0) m_report.uiCpu.push_back(CpuSample{now, cpu});
      }
    }
    return true;
  }

 private:
  // These are references: the request and the report must outlive the Watch, as they do inside
  // RunAndWatch.
  const RunRequest& m_request;
  RunReport& m_report;
  HANDLE m_process;
  DWORD m_pid;
  HWND m_window = nullptr;
  double m_lastSample = -kSampleEveryMs;
};

}  // namespace

RunReport RunAndWatch(const RunRequest& request) {
  RunReport report;
  // The program path is quoted so a path with blanks stays one argument. CreateProcessW may write
  // into the command line, hence the writable buffer &commandLine[0].
  std::wstring commandLine = L"\"" + request.program + L"\"";
  if (!request.arguments.empty()) commandLine += L" " + request.arguments;
  const std::wstring folder = FolderOf(request.program);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The clock starts before CreateProcessW, so every time in the report includes process creation.
  Stopwatch clock;
  if (!CreateProcessW(request.program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    report.startError = GetLastError();
    return report;
  }
  report.started = true;
  Watch watch(request, report, process.hProcess, process.dwProcessId);
  for (;;) {
    const double now = clock.ElapsedMs();
    // Exit is checked before looking, so a program that ends on its own is never marked
    // terminated.
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    if (!watch.Look(now) || now > request.timeoutMs) {
      TerminateProcess(process.hProcess, 1);
      // Waits up to 10 s for the termination to finish, so the exit code and the last memory
      // figure come from an ended process.
      WaitForSingleObject(process.hProcess, 10000);
      report.terminated = true;
      break;
    }
    Sleep(kPollMs);
  }
  report.elapsedMs = clock.ElapsedMs();
  // The last sample is taken after the loop; if the query fails, the earlier figure stays.
  report.peakWorkingSet = PeakWorkingSet(process.hProcess, report.peakWorkingSet);
  GetExitCodeProcess(process.hProcess, &report.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return report;
}

bool WriteReport(const std::wstring& path, const RunReport& report) {
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (!out) return false;
  // windowMs prints as -1.000 when no window was ever painted.
  std::fprintf(out,
               "{\"started\": %s, \"start_error\": %lu, \"exit_code\": %ld, \"terminated\": %s,\n"
               " \"window_ms\": %.3f, \"window_size\": [%ld, %ld], \"peak_working_set\": %lu,\n"
               " \"elapsed_ms\": %.3f, \"ui_cpu\": [",
               report.started ? "true" : "false", report.startError, static_cast<long>(report.exitCode),
               report.terminated ? "true" : "false", report.windowMs, report.windowSize.cx,
               report.windowSize.cy, static_cast<unsigned long>(report.peakWorkingSet), report.elapsedMs);
  for (size_t i = 0; i < report.uiCpu.size(); ++i) {
    // Puts a separator before every pair but the first, e.g. [[0.0, 15.625], [100.2, 31.250]].
    std::fprintf(out, "%s[%.1f, %.3f]", i ? ", " : "", report.uiCpu[i].atMs, report.uiCpu[i].cpuMs);
  }
  std::fprintf(out, "]}\n");
  // The result includes fclose, so a failed final flush reports false.
  return std::fclose(out) == 0;
}

}  // namespace run_driver
