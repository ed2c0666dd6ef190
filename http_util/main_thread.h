#pragma once

#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

// The id of the thread that first called it (the UI thread, which calls it
// during start-up); report completions are delivered to that thread.
DWORD GetMainThreadId();

// The id GetMainThreadId recorded, or 0 when nobody has called it yet;
// records nothing.
DWORD RecordedMainThreadId();
