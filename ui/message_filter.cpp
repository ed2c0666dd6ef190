// The message filter calls, looked up in user32 at run time.
#include "ui/message_filter.h"

#include "common/logger.h"

namespace {

// The logger is built on first use, so a run whose calls all succeed never creates it.
Logger& Log() {
  static Logger log("MessageFilter");
  return log;
}

// Values of the Vista and Windows 7 headers, which an XP build does not see.
constexpr DWORD kMsgFltAdd = 1;    // ChangeWindowMessageFilter
constexpr DWORD kMsgFltAllow = 1;  // ChangeWindowMessageFilterEx

using ChangeWindowMessageFilterExFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
using ChangeWindowMessageFilterFn = BOOL(WINAPI*)(UINT, DWORD);

}  // namespace

// Looks only at a user32 that is already loaded and never loads it; without it every look-up
// yields null and the caller reports kNone.
FARPROC LookUpUser32Proc(const char* name) {
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  return user32 ? ::GetProcAddress(user32, name) : nullptr;
}

MessageFilterCall AllowMessageThroughFilter(HWND window, UINT message, const User32ProcLookup& lookup) {
  // RegisterWindowMessageW returns 0 on failure, so a failed registration, like a missing look-up,
  // makes no filter call at all.
  if (!lookup || message == 0) return MessageFilterCall::kNone;
  const auto forWindow =
      reinterpret_cast<ChangeWindowMessageFilterExFn>(lookup("ChangeWindowMessageFilterEx"));
  if (forWindow && window) {
    if (forWindow(window, message, kMsgFltAllow, nullptr)) return MessageFilterCall::kWindow;
    // The error is read at once, before logging can overwrite it.
    const DWORD error = ::GetLastError();
    Log().LogE(L"ChangeWindowMessageFilterEx of message 0x%X failed err=%u", message, error);
  }
  // Reached when the per-window call is absent, failed or has no window: on Vista the Ex look-up
  // is null, so this call yields kProcess.
  const auto forProcess = reinterpret_cast<ChangeWindowMessageFilterFn>(lookup("ChangeWindowMessageFilter"));
  if (forProcess) {
    if (forProcess(message, kMsgFltAdd)) return MessageFilterCall::kProcess;
    const DWORD error = ::GetLastError();
    Log().LogE(L"ChangeWindowMessageFilter of message 0x%X failed err=%u", message, error);
  }
  return MessageFilterCall::kNone;
}
