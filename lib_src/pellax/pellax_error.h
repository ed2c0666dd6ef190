// The runtime's failure text: one process-wide buffer (callers run on one
// thread), its last byte always 0, plus the last-error word of the lookup.
#pragma once

#include <cstdint>

namespace pellax {

char* ErrorBuffer();
void ClearError();
// Appends printf-style text; what does not fit is cut.
void AppendError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void SetLastError(int32_t code);

// Source location named in entry-copy failures.
constexpr const char* kNetSourcePath = "lib_src\\pellax\\pellax_net";
constexpr int kPackCopyLine = 410;
constexpr int kUnpackCopyLine = 828;
constexpr int kTopIndicatorLine = 251;
constexpr int kNestedIndicatorLine = 479;

}  // namespace pellax
