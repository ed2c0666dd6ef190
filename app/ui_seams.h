// The two places where the application core talks to the user or the shell
// directly: modal message boxes and process starts. Everything goes through
// these functions so that tests can record and answer them (a modal box
// would block a run without a user).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>

// MessageBoxW unless a test handler is set. A silent run shows no box: it
// logs the text and answers with the button that goes no further (IDOK,
// IDCANCEL, IDNO or IDABORT by the box's buttons).
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// Both starts below go as the player through the desktop shell when the
// program runs elevated with a linked token (StartAsPlayer; hInstApp 33 and
// no process handle then); otherwise, or when the shell does not take it,
// as follows.
//
// ShellExecuteExW unless a test handler is set. The handler fills hInstApp
// and hProcess as the system would.
BOOL StartProcessEx(SHELLEXECUTEINFOW* info);

// ShellExecuteW unless a test handler is set; the result as the system
// gives it (greater than 32 on success).
HINSTANCE StartProcess(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                       const wchar_t* directory, int showCommand);

using MessageBoxHandler =
    std::function<int(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)>;
using StartProcessExHandler = std::function<BOOL(SHELLEXECUTEINFOW* info)>;
using StartProcessHandler =
    std::function<HINSTANCE(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                            const wchar_t* directory, int showCommand)>;

// Test seams: an empty handler restores the system call. UI thread.
void SetMessageBoxHandlerForTest(MessageBoxHandler handler);
void SetStartProcessExHandlerForTest(StartProcessExHandler handler);
void SetStartProcessHandlerForTest(StartProcessHandler handler);
