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
  std::string version_id;
  uint64_t total_size = 0;
  uint64_t total_uncompress_size = 0;
};

// The strict form the version service's replies must have: no comments, an
// object or array at the top. False for empty text, bad syntax or absurd
// nesting; never throws.
bool ParseStrictJson(const std::string& text, Json::Value& out);

VersionReply ReadVersionReply(const std::string& body);
