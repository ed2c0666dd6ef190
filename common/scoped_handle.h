// Move-only owners of Win32 handles: kernel handles (null and
// INVALID_HANDLE_VALUE both mean "no handle"), a mutex this thread owns,
// find handles, loaded libraries, icons and menus. COM owners are in
// common/com_owners.h.
#pragma once

#include <windows.h>

template <class Traits>
class ScopedOwner {
 public:
  using Value = typename Traits::Value;

  ScopedOwner() = default;
  explicit ScopedOwner(Value value) : m_value(value) {}
  ~ScopedOwner() { Reset(); }
  ScopedOwner(ScopedOwner&& other) noexcept : m_value(other.Release()) {}
  ScopedOwner& operator=(ScopedOwner&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ScopedOwner(const ScopedOwner&) = delete;
  ScopedOwner& operator=(const ScopedOwner&) = delete;

  bool valid() const { return Traits::IsValid(m_value); }
  Value get() const { return m_value; }
  Value Release() {
    Value value = m_value;
    m_value = nullptr;
    return value;
  }
  void Reset(Value value = nullptr) {
    if (valid()) Traits::Close(m_value);
    m_value = value;
  }

 private:
  Value m_value = nullptr;
};

struct KernelHandleTraits {
  using Value = HANDLE;
  static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};

// A mutex the owning thread holds: given back before its handle is closed.
struct OwnedMutexTraits {
  using Value = HANDLE;
  static bool IsValid(HANDLE mutex) { return mutex != nullptr; }
  static void Close(HANDLE mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
};

struct FindHandleTraits {
  using Value = HANDLE;
  static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { FindClose(handle); }
};

struct ModuleTraits {
  using Value = HMODULE;
  static bool IsValid(HMODULE module) { return module != nullptr; }
  static void Close(HMODULE module) { FreeLibrary(module); }
};

struct IconTraits {
  using Value = HICON;
  static bool IsValid(HICON icon) { return icon != nullptr; }
  static void Close(HICON icon) { DestroyIcon(icon); }
};

struct MenuTraits {
  using Value = HMENU;
  static bool IsValid(HMENU menu) { return menu != nullptr; }
  static void Close(HMENU menu) { DestroyMenu(menu); }
};

using ScopedHandle = ScopedOwner<KernelHandleTraits>;
using ScopedOwnedMutex = ScopedOwner<OwnedMutexTraits>;
using ScopedFindHandle = ScopedOwner<FindHandleTraits>;
using ScopedModule = ScopedOwner<ModuleTraits>;
using ScopedIcon = ScopedOwner<IconTraits>;
using ScopedMenu = ScopedOwner<MenuTraits>;
