// Start-up of Quillrun.exe: one instance at a time (two real processes) and
// the exit codes of the start-up failures.
#include <gtest/gtest.h>
#include <objbase.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/app_entry.h"
#include "app/exit_codes.h"
#include "app/mini_manager.h"
#include "app/ui_seams.h"
#include "common/path_util.h"
#include "lib_src/duilib/UIManager.h"
#include "tests/app/attribution_test_support.h"
#include "tests/support/test_files.h"
#include "tests/app/stage_machine_fakes.h"
#include "app/main_view.h"
#include "ui/program_windows_factory.h"

namespace {

class Process {
 public:
  bool Start(const std::wstring& exe) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    std::wstring commandLine = L"\"" + exe + L"\"";
    return CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, GetExeDir(),
                          &startup, &m_info) != FALSE;
  }
  // The exit code, or STILL_ACTIVE when the time ran out.
  DWORD WaitForExit(DWORD timeoutMs) {
    WaitForSingleObject(m_info.hProcess, timeoutMs);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_info.hProcess, &code);
    return code;
  }
  ~Process() {
    if (!m_info.hProcess) return;
    if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_info.hProcess, 1);
    CloseHandle(m_info.hProcess);
    CloseHandle(m_info.hThread);
  }

 private:
  PROCESS_INFORMATION m_info = {};
};

HWND WaitForMainWindow(DWORD timeoutMs) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
    HWND wnd = FindWindowW(nullptr, kMainWindowCaption);
    if (wnd && IsWindowVisible(wnd)) return wnd;
    Sleep(100);
  }
  return nullptr;
}

BOOL CALLBACK CountMainWindows(HWND wnd, LPARAM count) {
  wchar_t caption[64] = {};
  GetWindowTextW(wnd, caption, 64);
  if (std::wstring(caption) == kMainWindowCaption) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

TEST(Startup, SecondInstanceBringsTheFirstBackAndEndsWithZero) {
  const std::wstring exe = PathJoin(GetExeDir(), L"Quillrun.exe");
  Process first;
  ASSERT_TRUE(first.Start(exe));
  HWND wnd = WaitForMainWindow(60000);
  ASSERT_NE(wnd, nullptr) << "the first instance shows its window";
  ShowWindow(wnd, SW_MINIMIZE);

  Process second;
  ASSERT_TRUE(second.Start(exe));
  EXPECT_EQ(second.WaitForExit(30000), 0u);
  EXPECT_TRUE(IsWindowVisible(wnd));
  EXPECT_FALSE(IsIconic(wnd)) << "the first window is restored";
  int windows = 0;
  EnumWindows(&CountMainWindows, reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(windows, 1);

  // Closing in the folder step quits without a question, with exit code 0.
  PostMessageW(wnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitForExit(30000), 0u);
}

// Anybody may make the single-instance mutex: a run that finds it and no
// downloader window to bring forward ends with a failure code, not with the
// 0 of a complete run; with the window there, as before.
TEST(Startup, AMutexWithoutADownloaderWindowEndsWithItsOwnCode) {
  struct Case {
    const char* what;
    bool window;
    int exitCode;
    bool logged;
  };
  const Case cases[] = {
      {"a name squatting the mutex, no window", false, kExitInstanceMutexWithoutWindow, true},
      {"a running downloader with its window", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(FindWindowW(nullptr, kMainWindowCaption), nullptr) << "no downloader window before";
    const ScopedOwnedMutex squatter(CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName));
    ASSERT_TRUE(squatter.is_valid());
    HWND window = c.window ? CreateWindowW(L"STATIC", kMainWindowCaption, WS_OVERLAPPED, 0, 0, 10, 10,
                                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)
                           : nullptr;
    ASSERT_EQ(c.window, window != nullptr);
    LogCapture log;
    EXPECT_EQ(RunQuillrun(GetModuleHandleW(nullptr), "", ProgramUi()), c.exitCode);
    EXPECT_EQ(c.logged, log.Contains(L"the single-instance mutex exists but no downloader window is found"));
    if (window) DestroyWindow(window);
  }
}

TEST(Startup, FailedComStartEndsWithItsOwnCode) {
  // A thread already in the multithreaded apartment cannot enter a
  // single-threaded one: the entry point's CoInitialize fails.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  EXPECT_EQ(RunQuillrun(GetModuleHandleW(nullptr), "", ProgramUi()), kExitComInitFailed);
  CoUninitialize();
  // The mutex was given back: a real start is not taken for a second one.
  ScopedOwnedMutex mutex;
  EXPECT_FALSE(FoundRunningInstance(mutex));
  EXPECT_TRUE(mutex.is_valid());
}

// Before the crash handler exists, an exception that escapes the start-up
// would end the process in the runtime's abort: no dump, no report, no line
// in the log.
TEST(Startup, AnExceptionBeforeTheCrashHandlerEndsTheRunWithItsOwnCode) {
  struct Case {
    const char* what;
    ProgramUi ui;
    const wchar_t* logged;
  };
  Case cases[] = {
      {"memory runs out at start-up", {}, L"start-up failed: std::bad_alloc"},
      {"memory runs out while the controller makes its windows", {}, L"start-up failed: std::bad_alloc"},
      {"something other than a standard exception", {}, L"start-up failed: an unknown exception"},
  };
  cases[0].ui.register_sub_windows = [] { throw std::bad_alloc(); };
  cases[1].ui.make_windows = [](WindowOwner*) -> ProgramWindows { throw std::bad_alloc(); };
  cases[2].ui.register_sub_windows = [] { throw 7; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(RunQuillrun(GetModuleHandleW(nullptr), "", c.ui), kExitStartupFailed);
    EXPECT_TRUE(log.Contains(c.logged));
    // The mutex was given back: a real start is not taken for a second one.
    ScopedOwnedMutex mutex;
    EXPECT_FALSE(FoundRunningInstance(mutex));
  }
}

LRESULT CALLBACK RefuseWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Startup, ControllerWithoutItsWindowEndsTheRunWithAnErrorCode) {
  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  HHOOK hook = SetWindowsHookExW(WH_CBT, &RefuseWindows, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  bool started = manager->Init();
  UnhookWindowsHookEx(hook);
  EXPECT_FALSE(started);
  EXPECT_EQ(manager->GetExitCode(), kExitHiddenWindowFailed);
  EXPECT_EQ(manager->current_stage(), nullptr);
  EXPECT_TRUE(PumpUntilQuit(2000)) << "the message loop ends at once";
}

TEST(Startup, MainWindowWithoutItsSkinTellsThePlayerAndEndsTheRun) {
  // No res.zip and no skin files: the window would be black and closeless.
  ScratchDir empty;
  DuiLib::CPaintManagerUI::SetResourcePath(empty.path().c_str());
  DuiLib::CPaintManagerUI::SetResourceZip(L"");
  std::vector<std::wstring> captions;
  SetMessageBoxHandlerForTest([&](HWND owner, const wchar_t*, const wchar_t* caption, UINT) {
    EXPECT_EQ(owner, nullptr);
    captions.push_back(caption);
    return IDOK;
  });
  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  EXPECT_TRUE(manager->Init());
  SetMessageBoxHandlerForTest(nullptr);
  EXPECT_EQ(captions, std::vector<std::wstring>{L"error"});
  EXPECT_EQ(manager->GetExitCode(), kExitMainSkinBroken);
  EXPECT_EQ(manager->current_stage(), nullptr) << "no stage starts";
  EXPECT_TRUE(PumpUntilQuit(10000)) << "the run ends";
  manager->UnInit();
}

}  // namespace
