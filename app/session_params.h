// Builds the engine's session record from the download stage's settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/pebrix_engine.h"

// What the download stage puts into a session; texts as the settings hold
// them (folders in UTF-16, URI, proxy and script in UTF-8).
struct SessionSettings {
  int32_t channel_id = 0;
  int32_t game_id = 0;
  int32_t branch_id = 0;
  int64_t version_id = 0;
  bool vesk_game = false;
  std::wstring download_dir;
  std::wstring work_dir;
  std::string repo_uri;
  std::string proxy;
  std::string install_script;
};

// The longest install script the engine's field holds with its NUL.
constexpr size_t kInstallScriptMaxBytes = sizeof(SessionParams::install_script) - 1;

// The options text every session carries.
constexpr const char kSessionOptions[] = "{\"need_launcher\":1,\"httpdns_strategy\":2}";

// A zeroed record on the heap: it is half a megabyte, too big for the UI
// thread's stack, and zeroing keeps stale bytes out of the fields the
// program leaves unwritten.
std::unique_ptr<SessionParams> NewSessionParams();

// Fills the record's fields; empty URI, proxy and script leave their fields
// untouched. Returns false when a text did not fit its field (the text is
// then cut, NUL-terminated, and the caller decides).
bool FillSessionParams(const SessionSettings& settings, SessionParams* params);
