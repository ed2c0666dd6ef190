// ScopedOwner: the one move-only owner of a system resource. Its traits say
// which value means "nothing held" and how a held value is freed:
//
//   struct Traits {
//     using Value = ...;
//     static Value InvalidValue();    // what an empty owner holds
//     static bool IsValid(Value);     // more than one value may mean "none"
//     static void Free(Value);        // called once for each valid value
//   };
//
// NullIsInvalid<T> gives the first two for the common case. The owners of
// kernel handles are in common/scoped_handle.h, registry keys in
// common/scoped_key.h, the kit's GDI objects in lib_src/duilib/UIGdiHandles.h;
// COM owners (where Release drops a reference) are in common/com_owners.h.
#pragma once

#include <utility>

template <class T>
struct NullIsInvalid {
  using Value = T;
  static constexpr T InvalidValue() { return nullptr; }
  static bool IsValid(T value) { return value != nullptr; }
};

template <class Traits>
class ScopedOwner {
 public:
  using Value = typename Traits::Value;

  ScopedOwner() = default;
  explicit ScopedOwner(Value value) : m_value(value) {}
  ~ScopedOwner() { FreeIfValid(m_value); }
  ScopedOwner(ScopedOwner&& other) noexcept : m_value(other.Take()) {}
  ScopedOwner& operator=(ScopedOwner&& other) noexcept {
    if (this != &other) reset(other.Take());
    return *this;
  }
  ScopedOwner(const ScopedOwner&) = delete;
  ScopedOwner& operator=(const ScopedOwner&) = delete;

  Value get() const { return m_value; }
  bool is_valid() const { return Traits::IsValid(m_value); }

  // Frees what is held (unless it is the same value) and holds `value`.
  void reset(Value value = Traits::InvalidValue()) {
    const Value old = std::exchange(m_value, value);
    if (old != value) FreeIfValid(old);
  }

  // Lets go without freeing: the caller (or whoever it hands the value to)
  // frees it now.
  [[nodiscard]] Value Take() { return std::exchange(m_value, Traits::InvalidValue()); }

  // For the calls that hand out a new value through a pointer; anything
  // held before is freed first.
  Value* out() {
    reset();
    return &m_value;
  }

 private:
  static void FreeIfValid(Value value) {
    if (Traits::IsValid(value)) Traits::Free(value);
  }

  Value m_value = Traits::InvalidValue();
};
