// Letting a registered message through the message filter of an elevated
// process: since Vista a window of higher integrity does not receive the
// messages a lower one (the shell) broadcasts unless it allows them. XP has
// neither filter function and needs neither, so both are looked up at run
// time. UI thread only.
#pragma once

#include <windows.h>

#include <functional>

// Which call let the message through.
enum class MessageFilterCall {
  kNone,     // no filter function (XP), or the calls failed
  kWindow,   // ChangeWindowMessageFilterEx, for the one window (Windows 7 and later)
  kProcess,  // ChangeWindowMessageFilter, for the whole process (Vista)
};

// Finds a function of user32 by name; the test seam of the look-up.
using User32ProcLookup = std::function<FARPROC(const char* name)>;

// The look-up through GetProcAddress of the loaded user32.
FARPROC LookUpUser32Proc(const char* name);

// Allows message to reach window, preferring the per-window call. A failure
// is logged; the window then still works, only without that message.
MessageFilterCall AllowMessageThroughFilter(HWND window, UINT message,
                                            const User32ProcLookup& lookup = LookUpUser32Proc);
