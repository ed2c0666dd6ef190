// A static object in a unit of its own that logs while static objects are
// still being built, through a static logger of this unit and LogMsg.
#include "common/logger.h"

namespace {

Logger g_unitLog("StaticUnit");

struct LogsWhileBuilt {
  LogsWhileBuilt() {
    g_unitLog.LogT(L"built before main");
    LogMsg(kLogW, "static", "default logger before main");
  }
} g_logsWhileBuilt;

}  // namespace
