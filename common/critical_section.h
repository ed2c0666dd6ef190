// A CRITICAL_SECTION owned by one object, and a scope that holds it.
#pragma once

#include <windows.h>

// Owns one CRITICAL_SECTION from construction to destruction; scoped_lock enters it when made and
// leaves it when destroyed, so a lock lasts exactly one scope. Neither class can be copied, and
// the same thread may enter again.
class critical_section {
 public:
  critical_section() { InitializeCriticalSection(&cs_); }
  ~critical_section() { DeleteCriticalSection(&cs_); }
  critical_section(const critical_section&) = delete;
  critical_section& operator=(const critical_section&) = delete;

  void lock() { EnterCriticalSection(&cs_); }
  void unlock() { LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_;
};

class scoped_lock {
 public:
  explicit scoped_lock(critical_section& cs) : cs_(cs) { cs_.lock(); }
  ~scoped_lock() { cs_.unlock(); }
  scoped_lock(const scoped_lock&) = delete;
  scoped_lock& operator=(const scoped_lock&) = delete;

 private:
  critical_section& cs_;
};
