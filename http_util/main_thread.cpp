// The UI thread's id as recorded by the first caller; any thread may ask.
#include "http_util/main_thread.h"

namespace {

volatile LONG g_mainThreadId = 0;  // thread ids are never 0

}  // namespace

DWORD GetMainThreadId() {
  InterlockedCompareExchange(&g_mainThreadId, static_cast<LONG>(GetCurrentThreadId()), 0);
  return static_cast<DWORD>(g_mainThreadId);
}

DWORD RecordedMainThreadId() { return static_cast<DWORD>(g_mainThreadId); }
