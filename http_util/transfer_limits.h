// How long a transfer may take and how much of its reply may be held in
// memory. A service that accepts and never answers, answers a byte at a
// time or sends without end must not hold its worker (every later request
// there waits behind it) or fill the process.
#pragma once

#include <cstddef>

namespace omra_kiv {
namespace http_util {

struct TransferLimits {
  long connect_ms = 0;         // connection set-up, TLS included; 0: libcurl's own
  long total_ms = 0;           // the whole transfer; 0: no bound
  long low_speed_bytes = 0;    // slower than this many bytes a second ...
  long low_speed_seconds = 0;  // ... for this long ends the transfer; 0: no check
  size_t max_body_bytes = 0;   // memory transfers: a longer reply fails; 0: no cap
};

// What each kind of request fetches decides its bounds.
enum class TransferKind {
  kReply,        // JSON and form replies read whole (version, short link, reports)
  kFile,         // a picture written to a file
  kCrashReport,  // the report a crashing thread sends itself before the process ends
};

// The bounds in force for `kind`; any thread.
TransferLimits GetTransferLimits(TransferKind kind);

// Replaces the bounds of `kind` for every request prepared afterwards; tests
// use it to keep a stalled transfer short.
void SetTransferLimits(TransferKind kind, const TransferLimits& limits);

// The production bounds of `kind`.
TransferLimits DefaultTransferLimits(TransferKind kind);

}  // namespace http_util
}  // namespace omra_kiv
