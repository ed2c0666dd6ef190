// Owners of COM resources: an interface reference, a BSTR, a VARIANT and the
// thread's COM initialisation. Here alone Release means COM's "drop a
// reference"; the owners of handles, keys and GDI objects are on
// common/scoped_owner.h.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cwchar>
#include <utility>

// Owns one interface reference.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* adopted) : m_ptr(adopted) {}
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}

  T* get() const { return m_ptr; }
  T* operator->() const { return m_ptr; }
  // For a call that returns a new reference; drops the held one first.
  T** out() {
    reset();
    return &m_ptr;
  }
  void reset() {
    if (m_ptr) m_ptr->Release();
    m_ptr = nullptr;
  }

 private:
  T* m_ptr = nullptr;
};

// Owns one BSTR.
class ScopedBstr {
 public:
  ScopedBstr() = default;
  explicit ScopedBstr(const wchar_t* text) : m_text(SysAllocString(text)) {}
  ~ScopedBstr() { SysFreeString(m_text); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;

  BSTR get() const { return m_text; }
  BSTR* out() {
    SysFreeString(m_text);
    m_text = nullptr;
    return &m_text;
  }
  bool Equals(const wchar_t* text) const { return m_text && std::wcscmp(m_text, text) == 0; }

 private:
  BSTR m_text = nullptr;
};

// Owns one VARIANT's contents.
class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&m_value); }
  ~ScopedVariant() { VariantClear(&m_value); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* get() { return &m_value; }

 private:
  VARIANT m_value;
};

// CoInitialize for the current thread, undone at scope end when it
// succeeded (S_FALSE, already initialised, counts: it must be balanced too).
class ScopedComInit {
 public:
  ScopedComInit() : m_result(CoInitialize(nullptr)) {}
  ~ScopedComInit() {
    if (SUCCEEDED(m_result)) CoUninitialize();
  }
  ScopedComInit(const ScopedComInit&) = delete;
  ScopedComInit& operator=(const ScopedComInit&) = delete;

  bool succeeded() const { return SUCCEEDED(m_result); }
  HRESULT result() const { return m_result; }

 private:
  HRESULT m_result;
};
