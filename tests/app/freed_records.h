// Tells whether given heap blocks were freed through `delete`. The program
// that links freed_records.cpp routes every delete through it; blocks not
// watched are freed as ever.
#pragma once

#include <cstddef>

class FreeWatch {
 public:
  FreeWatch();
  ~FreeWatch();
  FreeWatch(const FreeWatch&) = delete;
  FreeWatch& operator=(const FreeWatch&) = delete;

  // At most kMaxWatched blocks at a time; false when full.
  bool Watch(const void* block);
  size_t StillAllocated() const;

  static constexpr size_t kMaxWatched = 16;
};
