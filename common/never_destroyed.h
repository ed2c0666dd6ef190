// The lifetime rule for process-wide state:
//
//   Shared state that other threads or the crash path can reach is created
//   once, on first use, and never freed.
//
// Exit-time destructors run while other threads (the HTTP worker, the
// engine's threads, a thread reporting a crash) may still use that state; a
// lock or table destroyed then is used after its end. State that only its own
// thread touches, and objects without a destructor (Logger), may be ordinary
// statics. Work that must still happen at exit (stopping a worker, dropping
// queued items) is registered with std::atexit and leaves the state usable.
//
// Use: `static NeverDestroyed<Settings> settings;` inside the accessor
// function. Construction is thread-safe (a function-local static); the
// wrapper has no destructor, so nothing runs at exit.
#pragma once

#include <new>
#include <utility>

template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  explicit NeverDestroyed(Args&&... args) {
    new (m_storage) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

 private:
  alignas(T) unsigned char m_storage[sizeof(T)];
};
