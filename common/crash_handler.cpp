// Unhandled-exception filter, vectored handler and minidump writer. They run
// on the crashing thread, so they use fixed buffers and no locks of their
// own; the only shared state is set once at start-up.
#include "common/crash_handler.h"

#include <dbghelp.h>

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "common/format.h"
#include "common/library_search.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/plain_folder.h"
#include "common/scoped_handle.h"

namespace {

Logger g_bugReport("BugReport");

constexpr DWORD kStatusStackOverflow = 0xC00000FD;
constexpr DWORD kUnwindingFlagOnly = 2;
constexpr SIZE_T kOverflowStackBytes = 0x10000;
constexpr DWORD kReportWaitMs = 5000;

// Found at start-up: loading a library while the process crashes may wait
// forever on a loader lock the crashed thread holds.
using MiniDumpWriteDumpFn = decltype(&MiniDumpWriteDump);
MiniDumpWriteDumpFn g_miniDumpWriteDump = nullptr;

// A stack overflow is reported by the vectored handler on a fresh stack; the
// top-level filter then sees the same exception again and must stay quiet.
volatile DWORD g_overflowThread = 0;
void* volatile g_overflowAddress = nullptr;

// Never destroyed: a crash in an exit-time destructor still needs a live
// callback to report through.
CrashCallback& StoredCallback() {
  static CrashCallback* callback = new CrashCallback;
  return *callback;
}

// Addresses are written at the target's full width: 8 digits on x86, 16 on
// x64 (a cut address would point into the wrong module).
#if defined(_WIN64)
#define ADDRESS_HEX_LOWER "I64x"
#define ADDRESS_HEX_UPPER "I64X"
using AddressInt = unsigned long long;
#else
#define ADDRESS_HEX_LOWER "x"
#define ADDRESS_HEX_UPPER "X"
using AddressInt = unsigned;
#endif

AddressInt AddressValue(const void* address) { return AddressInt(uintptr_t(address)); }

void* ExceptionAddress(EXCEPTION_POINTERS* pointers) {
  return pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionAddress : nullptr;
}

DWORD ExceptionCode(EXCEPTION_POINTERS* pointers) {
  return pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode
                                               : DWORD(EXCEPTION_ACCESS_VIOLATION);
}

bool IsReportedOverflow(EXCEPTION_POINTERS* pointers) {
  return pointers && pointers->ExceptionRecord &&
         pointers->ExceptionRecord->ExceptionCode == kStatusStackOverflow &&
         g_overflowThread == GetCurrentThreadId() && g_overflowAddress == ExceptionAddress(pointers);
}

// Calls CrashFilter with the stack pointer at `top` (16-byte aligned, with
// the argument already stored there on x86) and returns its result.
LONG CallFilterOnStack(uint8_t* top, EXCEPTION_POINTERS* pointers) {
  LONG result;
#if defined(__x86_64__)
  // Microsoft x64 convention: argument in rcx, 32 bytes of home space for
  // the callee, stack 16-byte aligned at the call. rsi is callee-saved, so
  // it carries the old stack pointer across the call.
  asm volatile(
      "movq %%rsp, %%rsi\n\t"
      "movq %[top], %%rsp\n\t"
      "subq $32, %%rsp\n\t"
      "call *%[filter]\n\t"
      "movq %%rsi, %%rsp\n\t"
      : "=a"(result), "+c"(pointers)
      : [top] "r"(top), [filter] "r"(&CrashFilter)
      : "rdx", "r8", "r9", "r10", "r11", "rsi", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "memory",
        "cc");
#else
  *reinterpret_cast<EXCEPTION_POINTERS**>(top) = pointers;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "movl %[top], %%esp\n\t"
      "call *%[filter]\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result)
      : [top] "r"(top), [filter] "r"(&CrashFilter)
      : "ecx", "edx", "esi", "memory", "cc");
#endif
  return result;
}

// The block's own address sits in its Self field: fs:0x18 on x86, gs:0x30
// on x64.
NT_TIB* CurrentThreadInformationBlock() {
  NT_TIB* tib;
#if defined(__x86_64__)
  asm volatile("movq %%gs:0x30, %0" : "=r"(tib));
#else
  asm volatile("movl %%fs:0x18, %0" : "=r"(tib));
#endif
  return tib;
}

// A function that returns null at once, patched over
// SetUnhandledExceptionFilter: x64 "xor eax, eax; ret"; x86 stdcall with one
// argument "xor eax, eax; ret 4".
#if defined(__x86_64__)
const uint8_t kReturnNull[] = {0x33, 0xC0, 0xC3};
#else
const uint8_t kReturnNull[] = {0x33, 0xC0, 0xC2, 0x04, 0x00};
#endif

LONG HandleStackOverflow(EXCEPTION_POINTERS* pointers) {
  auto* block = static_cast<uint8_t*>(
      VirtualAllocEx(GetCurrentProcess(), nullptr, kOverflowStackBytes, MEM_COMMIT, PAGE_READWRITE));
  // Without a stack of its own the report cannot run safely; the top-level
  // filter still gets its chance.
  if (!block) return EXCEPTION_CONTINUE_SEARCH;
  NT_TIB* tib = CurrentThreadInformationBlock();
  void* const oldBase = tib->StackBase;
  void* const oldLimit = tib->StackLimit;
  tib->StackLimit = block;
  tib->StackBase = block + kOverflowStackBytes;
  uint8_t* top = block + kOverflowStackBytes - 16;
  LONG result = CallFilterOnStack(top, pointers);
  tib->StackBase = oldBase;
  tib->StackLimit = oldLimit;
  g_overflowAddress = ExceptionAddress(pointers);
  g_overflowThread = GetCurrentThreadId();
  return result;
}

// MinGW's C++ runtime ends an uncaught exception in std::terminate without
// any SEH exception; raising one gives it a dump and a report like any
// other crash.
[[noreturn]] void RaiseUncaughtCppException() {
  RaiseException(kUncaughtCppExceptionCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  std::abort();
}

}  // namespace

void InitCrashHandler() {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  g_miniDumpWriteDump = reinterpret_cast<MiniDumpWriteDumpFn>(
      reinterpret_cast<void*>(SystemLibraryFunction(L"dbghelp.dll", "MiniDumpWriteDump")));
  InstallCrashFilter();
  using AddHandler = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
  auto add = reinterpret_cast<AddHandler>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "AddVectoredExceptionHandler"));
  if (add) add(0, CrashVectoredHandler);
  std::set_terminate(RaiseUncaughtCppException);
}

void InstallCrashFilter() {
  SetUnhandledExceptionFilter(CrashFilter);
  // Libraries and the C run time that install their own filter later get
  // null back and leave ours in place.
  void* target =
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "SetUnhandledExceptionFilter"));
  if (!target) return;
  SIZE_T written = 0;
  if (WriteProcessMemory(GetCurrentProcess(), target, kReturnNull, sizeof(kReturnNull), &written)) {
    FlushInstructionCache(GetCurrentProcess(), target, sizeof(kReturnNull));
  }
}

const CrashCallback& SetCrashCallback(CrashCallback callback) {
  StoredCallback() = std::move(callback);
  return StoredCallback();
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
  if (IsReportedOverflow(pointers)) return EXCEPTION_CONTINUE_SEARCH;
  void* address = ExceptionAddress(pointers);
  g_bugReport.LogT(L"[QuillrunQos]OnRequstReportData point=%" ADDRESS_HEX_LOWER, AddressValue(address));
  WriteCrashDump(pointers);
  const CrashCallback& callback = StoredCallback();
  if (callback) {
    char text[kAddressTextChars + 1];
    FormatNarrow(text, sizeof(text), "%0*" ADDRESS_HEX_UPPER, int(kAddressTextChars), AddressValue(address));
    try {
      callback(text);
    } catch (...) {
      // The process is ending; a failing report changes nothing.
    }
    Sleep(kReportWaitMs);
  }
  // Searching on may end only this thread (Wine does so after a stack
  // overflow), and the HTTP workers would keep a broken process running
  // with no window: the whole process ends here, with the exception's code.
  TerminateProcess(GetCurrentProcess(), ExceptionCode(pointers));
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI CrashVectoredHandler(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode == kStatusStackOverflow) return HandleStackOverflow(pointers);
  if (record->ExceptionFlags == kUnwindingFlagOnly) return CrashFilter(pointers);
  return EXCEPTION_CONTINUE_SEARCH;
}

void WriteCrashDump(EXCEPTION_POINTERS* pointers) {
  if (!g_miniDumpWriteDump) return;
  wchar_t path[kPathUnits];
  if (FormatWide(path, kPathUnits, L"%s\\%" ADDRESS_HEX_UPPER L".dmp", GetExeDir(),
                 AddressValue(ExceptionAddress(pointers))) < 0) {
    return;
  }
  // The folder may be the player's download folder: no dump through a link.
  const ScopedHandle folder = HoldPlainFolder(GetExeDirString().c_str());
  if (!folder.is_valid()) return;
  const ScopedHandle file = CreatePlainFile(path, FILE_GENERIC_READ | FILE_GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, ExistingFile::kRefuse);
  if (!file.is_valid()) return;
  MINIDUMP_EXCEPTION_INFORMATION info = {GetCurrentThreadId(), pointers, TRUE};
  g_miniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), MiniDumpNormal, &info, nullptr,
                      nullptr);
}
