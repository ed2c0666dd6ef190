// The bounds every transfer runs under, read by whichever thread prepares a
// request.
#include "http_util/transfer_limits.h"

#include "common/critical_section.h"
#include "common/never_destroyed.h"

namespace omra_kiv {
namespace http_util {
namespace {

constexpr size_t kKindCount = 3;
constexpr size_t kMiB = 1024 * 1024;

// A real reply is a few KB; a megabyte is far above any of them.
constexpr TransferLimits kReplyLimits{10000, 30000, 0, 0, kMiB};
// A picture may come slowly, but not at a trickle and not for ever.
constexpr TransferLimits kFileLimits{10000, 120000, 256, 20, 0};
// The crash handler gives the report a few seconds before the process ends.
constexpr TransferLimits kCrashReportLimits{2000, 5000, 0, 0, kMiB};

// In the order of TransferKind.
constexpr TransferLimits kDefaults[kKindCount] = {kReplyLimits, kFileLimits, kCrashReportLimits};

struct LimitTable {
  critical_section lock;
  TransferLimits limits[kKindCount] = {kReplyLimits, kFileLimits, kCrashReportLimits};
};

// Never destroyed: a crash report prepared during exit still reads it.
LimitTable& GetTable() {
  static NeverDestroyed<LimitTable> table;
  return table.get();
}

size_t IndexOf(TransferKind kind) { return static_cast<size_t>(kind) % kKindCount; }

}  // namespace

TransferLimits DefaultTransferLimits(TransferKind kind) { return kDefaults[IndexOf(kind)]; }

TransferLimits GetTransferLimits(TransferKind kind) {
  LimitTable& table = GetTable();
  scoped_lock hold(table.lock);
  return table.limits[IndexOf(kind)];
}

void SetTransferLimits(TransferKind kind, const TransferLimits& limits) {
  LimitTable& table = GetTable();
  scoped_lock hold(table.lock);
  table.limits[IndexOf(kind)] = limits;
}

}  // namespace http_util
}  // namespace omra_kiv
