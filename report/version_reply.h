// What one reply of the version service leads to: which broadcasts, which
// error code and which repository values. Kept apart from CCfgMgr so every
// reply shape can be read without the bus.
#pragma once

#include <cstdint>
#include <string>

#include <json/json.h>

struct VersionReply {
  bool send_respond = false;  // i_broadcast_version_info_respond
  int32_t ret = 0;            // its "ret"
  bool update = false;        // i_broadcast_repo_info_update, with the values below
  uint64_t game_id = 0;
  int32_t branch_id = 0;
  std::string version_id;  // empty unless the reply's is a version string
  // The bytes of a version_id that was no version string (0: none such).
  size_t refused_version_bytes = 0;
  uint64_t total_size = 0;
  uint64_t total_uncompress_size = 0;
};

// The strict form the version service's replies must have: no comments, an
// object or array at the top. False for empty text, bad syntax or absurd
// nesting; never throws.
bool ParseStrictJson(const std::string& text, Json::Value& out);

// The longest version the reply may give; the game's are about a dozen.
constexpr size_t kMaxVersionIdBytes = 64;
// A version string: 1 to kMaxVersionIdBytes printable ASCII characters. The
// version is put into the install script and shown in the window, so a
// value from the service that is none of that counts as no version at all.
bool IsVersionText(const std::string& text);

VersionReply ReadVersionReply(const std::string& body);
