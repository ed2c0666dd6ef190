// run_driver: drives the program from outside for the demo, the end-to-end
// tests and the benchmarks (a Windows program, so it runs beside the
// program under Wine).
//
//   run_driver run REPORT.json TIMEOUT_MS WINDOW_CLASS [--end-on-window] -- PROGRAM [ARGS...]
//       runs PROGRAM to its end; the report holds its full exit code, when
//       its window was first painted, its peak working set and the CPU time
//       of its window's thread
//   run_driver wait-window CLASS TIMEOUT_MS      prints "window X Y W H" once painted
//   run_driver screenshot CLASS OUT.png          the window as the screen shows it
//   run_driver click CLASS SKIN_SOURCE SKIN_FILE CONTROL [+SHOWN|-HIDDEN ...]
//       clicks a named control of the skin; returns once the window has
//       handled the click and painted what it changed
//   run_driver locate CLASS SKIN_SOURCE SKIN_FILE CONTROL [+SHOWN|-HIDDEN ...]
//       prints "control LEFT TOP RIGHT BOTTOM": where that control lies in
//       the window's client area, laid out as for a click
//   run_driver answer-box TEXT_FILE [TIMEOUT_MS]
//       waits for a system message box (none: at once) and answers it with OK
//   run_driver post CLASS MSG WPARAM LPARAM [MSG WPARAM LPARAM ...]
//       posts each MSG, in order, to every window of the process that has a window of CLASS,
//       as another program could; MSG "@SUFFIX" stands for every registered
//       message whose name ends with SUFFIX, posted to every thread of that
//       process instead, and "#MSG" for MSG posted to every thread. Prints
//       how many posts were accepted; none fails
//   run_driver ansi-fits TEXT
//       prints "code page N fits 0|1": the ANSI code page of a program
//       started here, and whether it holds every character of TEXT
//
// Exit status: 0 done, 1 failed (the reason on stderr), 2 usage.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "lib_src/duilib/UIRender.h"
#include "common/text_convert.h"
#include "standins/run_driver/foreign_post.h"
#include "standins/run_driver/program_run.h"
#include "standins/run_driver/skin_click.h"
#include "standins/run_driver/window_capture.h"
#include "standins/run_driver/window_finder.h"

namespace {

using Args = std::vector<std::wstring>;

int Fail(const std::wstring& reason) {
  std::fprintf(stderr, "run_driver: %s\n", Utf8FromWide(reason).c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: run_driver run REPORT TIMEOUT_MS CLASS [--end-on-window] -- PROGRAM [ARGS...]\n"
               "       run_driver wait-window CLASS TIMEOUT_MS\n"
               "       run_driver screenshot CLASS OUT.png\n"
               "       run_driver click CLASS SKIN_SOURCE SKIN_FILE CONTROL [+SHOWN|-HIDDEN ...]\n"
               "       run_driver locate CLASS SKIN_SOURCE SKIN_FILE CONTROL [+SHOWN|-HIDDEN ...]\n"
               "       run_driver answer-box TEXT_FILE [TIMEOUT_MS]\n"
               "       run_driver post CLASS MSG|@SUFFIX|#MSG WPARAM LPARAM [MSG WPARAM LPARAM ...]\n"
               "       run_driver ansi-fits TEXT\n");
  return 2;
}

// Arguments after the program, quoted for its command line.
std::wstring JoinArguments(const Args& args, size_t from) {
  std::wstring line;
  for (size_t i = from; i < args.size(); ++i) {
    if (!line.empty()) line += L" ";
    const bool quote = args[i].empty() || args[i].find_first_of(L" \t") != std::wstring::npos;
    line += quote ? L"\"" + args[i] + L"\"" : args[i];
  }
  return line;
}

int Run(const Args& args) {
  if (args.size() < 6) return Usage();
  run_driver::RunRequest request;
  request.reportPath = args[2];
  request.timeoutMs = static_cast<DWORD>(_wtoi(args[3].c_str()));
  request.windowClass = args[4];
  size_t at = 5;
  for (; at < args.size() && args[at] != L"--"; ++at) {
    if (args[at] == L"--end-on-window") request.endOnWindow = true;
  }
  if (at + 1 >= args.size()) return Usage();
  request.program = args[at + 1];
  request.arguments = JoinArguments(args, at + 2);
  const run_driver::RunReport report = run_driver::RunAndWatch(request);
  if (!run_driver::WriteReport(request.reportPath, report))
    return Fail(L"cannot write " + request.reportPath);
  if (!report.started)
    return Fail(L"cannot start " + request.program + L": " + std::to_wstring(report.startError));
  return 0;
}

// How long a click may take the window to handle, and a change to paint.
constexpr DWORD kClickAnswerMs = 10000;
constexpr DWORD kPaintMs = 10000;

// Checks until `holds` is true or timeoutMs have passed (one check at
// least); whether it held.
template <typename Check>
bool CheckUntil(DWORD timeoutMs, Check holds) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (holds()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(20);
  }
}

HWND WaitForWindow(const std::wstring& windowClass, DWORD timeoutMs) {
  HWND window = nullptr;
  const bool painted = CheckUntil(timeoutMs, [&] {
    window = run_driver::FindProcessWindow(0, windowClass);
    return window && run_driver::IsPaintedOnScreen(window);
  });
  return painted ? window : nullptr;
}

int WaitWindow(const Args& args) {
  if (args.size() < 4) return Usage();
  HWND window = WaitForWindow(args[2], static_cast<DWORD>(_wtoi(args[3].c_str())));
  if (!window) return Fail(L"no painted window of class " + args[2]);
  RECT rect = {};
  GetWindowRect(window, &rect);
  std::printf("window %ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
              rect.bottom - rect.top);
  return 0;
}

HWND VisibleWindow(const std::wstring& windowClass) {
  HWND window = run_driver::FindProcessWindow(0, windowClass);
  return window && IsWindowVisible(window) ? window : nullptr;
}

// True once the window has painted all it has to (or is gone or hidden:
// a click may end the program or hide its window).
bool WaitUntilPainted(HWND window, DWORD timeoutMs) {
  return CheckUntil(timeoutMs, [window] {
    return !IsWindow(window) || !IsWindowVisible(window) || run_driver::IsPaintedOnScreen(window);
  });
}

int Screenshot(const Args& args) {
  if (args.size() < 4) return Usage();
  HWND window = VisibleWindow(args[2]);
  if (!window) return Fail(L"no visible window of class " + args[2]);
  // What the window was last asked to show, not a half-drawn frame.
  WaitUntilPainted(window, kPaintMs);
  DuiLib::CGdiplusSession gdiplus;
  std::wstring error;
  if (!gdiplus.IsStarted()) return Fail(L"GDI+ did not start");
  if (!run_driver::CaptureWindowPng(window, args[3], &error)) return Fail(error);
  return 0;
}

// The control and view of a click or locate command (arguments from 3 on).
run_driver::ClickRequest ControlRequest(const Args& args) {
  run_driver::ClickRequest request;
  request.skinSource = args[3];
  request.skinFile = args[4];
  request.control = args[5];
  for (size_t i = 6; i < args.size(); ++i) {
    if (args[i].size() < 2) continue;
    (args[i][0] == L'+' ? request.shown : request.hidden).push_back(args[i].substr(1));
  }
  return request;
}

int Locate(const Args& args) {
  if (args.size() < 6) return Usage();
  HWND window = VisibleWindow(args[2]);
  if (!window) return Fail(L"no visible window of class " + args[2]);
  const run_driver::ClickRequest request = ControlRequest(args);
  RECT client = {};
  GetClientRect(window, &client);
  RECT place = {};
  std::wstring error;
  DuiLib::CGdiplusSession gdiplus;
  if (!run_driver::PlaceControl(request, SIZE{client.right, client.bottom}, &place, &error))
    return Fail(error);
  std::printf("control %ld %ld %ld %ld\n", place.left, place.top, place.right, place.bottom);
  return 0;
}

int Click(const Args& args) {
  if (args.size() < 6) return Usage();
  HWND window = VisibleWindow(args[2]);
  if (!window) return Fail(L"no visible window of class " + args[2]);
  const run_driver::ClickRequest request = ControlRequest(args);
  RECT client = {};
  GetClientRect(window, &client);
  POINT centre = {};
  std::wstring error;
  DuiLib::CGdiplusSession gdiplus;
  if (!run_driver::LocateControl(request, SIZE{client.right, client.bottom}, &centre, &error))
    return Fail(error);
  const char* note = "";
  if (!run_driver::SendClick(window, centre, kClickAnswerMs))
    note = " (the window is still handling it)";
  else if (!WaitUntilPainted(window, kPaintMs))
    note = " (the window has not painted it yet)";
  std::printf("clicked %s at %ld,%ld%s\n", Utf8FromWide(request.control).c_str(), centre.x, centre.y, note);
  return 0;
}

BOOL CALLBACK AppendChildText(HWND child, LPARAM all) {
  wchar_t text[1024] = {};
  GetWindowTextW(child, text, 1024);
  *reinterpret_cast<std::wstring*>(all) += std::wstring(text) + L"\n";
  return TRUE;
}

// Answers the visible system message box with its OK button, waiting up to
// TIMEOUT_MS for one; its text goes to TEXT_FILE (UTF-8) so the caller can
// tell which box it was.
int AnswerBox(const Args& args) {
  if (args.size() < 3) return Usage();
  const DWORD timeoutMs = args.size() > 3 ? static_cast<DWORD>(_wtoi(args[3].c_str())) : 0;
  HWND box = nullptr;
  if (!CheckUntil(timeoutMs, [&box] { return (box = VisibleWindow(L"#32770")) != nullptr; }))
    return Fail(L"no visible message box");
  std::wstring texts;
  EnumChildWindows(box, &AppendChildText, reinterpret_cast<LPARAM>(&texts));
  const std::string utf8 = Utf8FromWide(texts);
  FILE* out = _wfopen(args[2].c_str(), L"wb");
  if (!out) return Fail(L"cannot write " + args[2]);
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  std::fclose(out);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}

uint64_t Number(const std::wstring& text) { return std::wcstoull(text.c_str(), nullptr, 0); }

int Post(const Args& args) {
  if (args.size() < 6 || (args.size() - 3) % 3 != 0) return Usage();
  HWND window = run_driver::FindProcessWindow(0, args[2]);
  if (!window) return Fail(L"no window of class " + args[2]);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  size_t posted = 0;
  size_t targets = 0;
  // One or more messages, each MSG WPARAM LPARAM, posted in their order.
  for (size_t at = 3; at + 2 < args.size(); at += 3) {
    const std::wstring& message = args[at];
    const WPARAM wParam = static_cast<WPARAM>(Number(args[at + 1]));
    const LPARAM lParam = static_cast<LPARAM>(Number(args[at + 2]));
    if (!message.empty() && message[0] == L'@') {
      for (UINT id : run_driver::RegisteredMessagesEndingWith(message.substr(1))) {
        ++targets;
        posted += run_driver::PostToProcessThreads(pid, id, wParam, lParam);
      }
    } else if (!message.empty() && message[0] == L'#') {
      ++targets;
      posted +=
          run_driver::PostToProcessThreads(pid, static_cast<UINT>(Number(message.substr(1))), wParam, lParam);
    } else {
      const UINT msg = static_cast<UINT>(Number(message));
      for (HWND target : run_driver::ProcessWindows(pid)) {
        ++targets;
        posted += PostMessageW(target, msg, wParam, lParam) ? 1 : 0;
      }
    }
  }
  std::printf("posted %u (%u targets)\n", static_cast<unsigned>(posted), static_cast<unsigned>(targets));
  return posted > 0 ? 0 : Fail(L"nothing posted");
}

// For a test's precondition: the program under test sees this code page.
int AnsiFits(const Args& args) {
  if (args.size() < 3) return Usage();
  BOOL usedDefault = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, args[2].c_str(), -1, nullptr, 0,
                                        nullptr, &usedDefault);
  std::printf("code page %u fits %d\n", GetACP(), bytes > 0 && !usedDefault ? 1 : 0);
  return 0;
}

}  // namespace

int wmain() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return Usage();
  Args args(argv, argv + count);
  LocalFree(argv);
  if (args.size() < 2) return Usage();
  try {
    if (args[1] == L"run") return Run(args);
    if (args[1] == L"wait-window") return WaitWindow(args);
    if (args[1] == L"screenshot") return Screenshot(args);
    if (args[1] == L"click") return Click(args);
    if (args[1] == L"locate") return Locate(args);
    if (args[1] == L"answer-box") return AnswerBox(args);
    if (args[1] == L"post") return Post(args);
    if (args[1] == L"ansi-fits") return AnsiFits(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "run_driver: %s\n", e.what());
    return 1;
  }
  return Usage();
}
