// Move-only owner of an open registry key; null means "no key".
#pragma once

#include <windows.h>

class ScopedKey {
 public:
  ScopedKey() = default;
  explicit ScopedKey(HKEY key) : m_key(key) {}
  ~ScopedKey() { Reset(); }
  ScopedKey(ScopedKey&& other) noexcept : m_key(other.Release()) {}
  ScopedKey& operator=(ScopedKey&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

  bool valid() const { return m_key != nullptr; }
  HKEY get() const { return m_key; }
  // For the Reg* calls that hand out a key; any key held before is closed.
  HKEY* out() {
    Reset();
    return &m_key;
  }
  HKEY Release() {
    HKEY key = m_key;
    m_key = nullptr;
    return key;
  }
  void Reset(HKEY key = nullptr) {
    if (m_key) RegCloseKey(m_key);
    m_key = key;
  }

 private:
  HKEY m_key = nullptr;
};
