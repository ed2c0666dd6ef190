// Replaces the global delete of the test program: it marks watched blocks
// as freed, then frees every block as the runtime's delete would. No
// allocation happens inside, so a delete from any thread is safe here.
#include "tests/app/freed_records.h"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

volatile LONG g_active = 0;
const void* volatile g_watched[FreeWatch::kMaxWatched] = {};
volatile LONG g_freed[FreeWatch::kMaxWatched] = {};

void NoteFreed(const void* block) {
  if (!block || g_active == 0) return;
  for (size_t i = 0; i < FreeWatch::kMaxWatched; ++i) {
    if (g_watched[i] == block) InterlockedExchange(&g_freed[i], 1);
  }
}

}  // namespace

FreeWatch::FreeWatch() {
  for (size_t i = 0; i < kMaxWatched; ++i) {
    g_watched[i] = nullptr;
    g_freed[i] = 0;
  }
  InterlockedExchange(&g_active, 1);
}

FreeWatch::~FreeWatch() { InterlockedExchange(&g_active, 0); }

bool FreeWatch::Watch(const void* block) {
  for (size_t i = 0; i < kMaxWatched; ++i) {
    if (!g_watched[i]) {
      g_watched[i] = block;
      return true;
    }
  }
  return false;
}

size_t FreeWatch::StillAllocated() const {
  size_t count = 0;
  for (size_t i = 0; i < kMaxWatched; ++i) count += g_watched[i] && !g_freed[i];
  return count;
}

void operator delete(void* block) noexcept {
  NoteFreed(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  NoteFreed(block);
  std::free(block);
}
