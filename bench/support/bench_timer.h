// Timing for the benchmark programs: a high-resolution clock and a rate
// loop that runs a step in batches for about half a second.
#pragma once

#include <windows.h>

#include <functional>

namespace bench {

inline double Seconds() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

// Calls per second of `step`.
inline double Rate(const std::function<void()>& step, int batch = 1000) {
  long long calls = 0;
  const double start = Seconds();
  double elapsed = 0;
  do {
    for (int i = 0; i < batch; ++i) step();
    calls += batch;
    elapsed = Seconds() - start;
  } while (elapsed < 0.5);
  return double(calls) / elapsed;
}

}  // namespace bench
