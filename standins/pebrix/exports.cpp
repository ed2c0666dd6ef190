// The library's two exports (named by PebrixProxy.def). Exceptions stop
// here: they cannot cross into the caller's frames.
#include "standin_engine.h"

#include "call_log.h"

extern "C" int32_t __stdcall create_pvpebrix(PVPebrix::Engine** engine) {
  if (!engine) return 0;
  try {
    *engine = new standin::StandinEngine;
    return 1;
  } catch (...) {
    standin::LogCall("create_pvpebrix failed");
    *engine = nullptr;
    return 0;
  }
}

extern "C" int32_t __stdcall release_pvpebrix(PVPebrix::Engine** engine) {
  if (!engine || !*engine) return 0;
  try {
    delete static_cast<standin::StandinEngine*>(*engine);
  } catch (...) {
    standin::LogCall("release_pvpebrix failed");
  }
  *engine = nullptr;
  return 1;
}
