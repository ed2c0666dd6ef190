// The body of the entry point, in start-up order (see entry/win_main.cpp).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/program_windows.h"
#include "common/scoped_handle.h"

// The named mutex that keeps a second instance from starting.
constexpr wchar_t kSingleInstanceMutexName[] = L"626A5DEA-C74B-4476-8693-191DEF4DE81E";

// What the start-up needs of the windows (ui/), handed in by WinMain.
struct ProgramUi {
  // Registers the sub-windows' factories; run once the language is loaded.
  std::function<void()> register_sub_windows;
  ProgramWindowsFactory make_windows;
};

int RunQuillrun(HINSTANCE instance, const char* cmdLine, const ProgramUi& ui);

// How long a second instance looks for the first one's window.
constexpr DWORD kRunningWindowWaitMs = 5000;
constexpr DWORD kRunningWindowPollMs = 100;

enum class InstanceCheck {
  kFirst,              // mutex holds this instance's mutex (none when it could not be made)
  kBroughtForward,     // another instance runs; its main window was restored and brought to the front
  kHeldWithoutWindow,  // the mutex exists, but no downloader window showed in kRunningWindowWaitMs
};
InstanceCheck CheckRunningInstance(ScopedOwnedMutex& mutex);
// True unless this is the first instance.
bool FoundRunningInstance(ScopedOwnedMutex& mutex);

// "res\" beside the module in debug mode when it exists, else empty.
std::wstring GetSkinResourcePath();

// Logs the command line and its arguments.
void LogCommandLine(const char* cmdLine);
