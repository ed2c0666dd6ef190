// The UI thread's id as recorded by the first caller; any thread may ask.
#include "http_util/main_thread.h"

DWORD GetMainThreadId() {
  static const DWORD mainThreadId = GetCurrentThreadId();
  return mainThreadId;
}
