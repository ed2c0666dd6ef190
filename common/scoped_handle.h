// Owners of Win32 handles on ScopedOwner: kernel handles (null and
// INVALID_HANDLE_VALUE both mean "no handle"), a mutex this thread owns,
// find handles, loaded libraries, icons and menus.
#pragma once

#include <windows.h>

#include "common/scoped_owner.h"

struct KernelHandleTraits : NullIsInvalid<HANDLE> {
  static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Free(HANDLE handle) { CloseHandle(handle); }
};

// A mutex the owning thread holds: given back before its handle is closed.
struct OwnedMutexTraits : NullIsInvalid<HANDLE> {
  static void Free(HANDLE mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
};

struct FindHandleTraits : NullIsInvalid<HANDLE> {
  static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Free(HANDLE handle) { FindClose(handle); }
};

struct ModuleTraits : NullIsInvalid<HMODULE> {
  static void Free(HMODULE module) { FreeLibrary(module); }
};

struct IconTraits : NullIsInvalid<HICON> {
  static void Free(HICON icon) { DestroyIcon(icon); }
};

struct MenuTraits : NullIsInvalid<HMENU> {
  static void Free(HMENU menu) { DestroyMenu(menu); }
};

using ScopedHandle = ScopedOwner<KernelHandleTraits>;
using ScopedOwnedMutex = ScopedOwner<OwnedMutexTraits>;
using ScopedFindHandle = ScopedOwner<FindHandleTraits>;
using ScopedModule = ScopedOwner<ModuleTraits>;
using ScopedIcon = ScopedOwner<IconTraits>;
using ScopedMenu = ScopedOwner<MenuTraits>;
