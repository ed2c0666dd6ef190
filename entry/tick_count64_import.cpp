// GetTickCount64 for the 32-bit program on XP, whose kernel32 lacks it. The
// toolchain's thread library calls it through its import pointer; defining
// that pointer here keeps the import out of Quillrun.exe, so the loader does
// not refuse the program on XP. On later Windows the first call finds the
// system's function and every later call goes straight to it.
#include <windows.h>

#include "common/tick_count64.h"

#if defined(__i386__)

namespace {

// The 32-bit count extended by the wraps seen since the first call; the
// thread library's waits read it often enough to see every wrap.
ULONGLONG WINAPI EmulatedTickCount64() {
  static volatile LONGLONG state = 0;
  for (;;) {
    const LONGLONG seen = state;
    const LONGLONG next =
        static_cast<LONGLONG>(NextTickCount64(static_cast<uint64_t>(seen), ::GetTickCount()));
    if (__sync_bool_compare_and_swap(&state, seen, next)) return static_cast<ULONGLONG>(next);
  }
}

ULONGLONG WINAPI FirstTickCount64();

}  // namespace

using TickCount64Function = ULONGLONG(WINAPI*)();

// The import pointer the thread library's calls go through.
extern "C" {
TickCount64Function volatile tick_count64_import __asm__("__imp__GetTickCount64@0") = &FirstTickCount64;
}

namespace {

ULONGLONG WINAPI FirstTickCount64() {
  TickCount64Function system = nullptr;
  if (HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll")) {
    system = reinterpret_cast<TickCount64Function>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "GetTickCount64")));
  }
  // Racing first calls store the same value.
  tick_count64_import = system ? system : &EmulatedTickCount64;
  return tick_count64_import();
}

}  // namespace

#endif
