// Messages about the game and its repository: the version query's results and
// the settings the controller hands out.
#pragma once

#include <cstdint>
#include <string>

#include "bus/msg_base.h"

// Kept by the version query as its copy of the repository information, and
// embedded as `repo_info` in the two messages below.
#define REPO_INFO_FIELDS(F)          \
  F(uint64_t, game_id)               \
  F(int32_t, branch_id)              \
  F(uint64_t, total_size)            \
  F(uint64_t, total_uncompress_size) \
  F(std::string, version_id)         \
  F(std::string, promote_id)
class RepoInfo : public msg_base {
  BUS_MESSAGE(RepoInfo, REPO_INFO_FIELDS)
};

// Service of the version query: answers with its kept repository information.
#define I_SERVICE_GET_REPO_INFO_FIELDS(F) F(RepoInfo, repo_info)
class i_service_get_repo_info : public msg_base {
  BUS_MESSAGE(i_service_get_repo_info, I_SERVICE_GET_REPO_INFO_FIELDS)
};

// Service of the controller: the game's settings.
#define I_SERVICE_GET_MINI_GAME_INFO_FIELDS(F) \
  F(uint64_t, game_id)                         \
  F(int32_t, branch_id)                        \
  F(int32_t, version_id)                       \
  F(int32_t, need_login_pack_cfg)              \
  F(int32_t, is_for_launcher)                  \
  F(uint64_t, mini_need_size)                  \
  F(std::string, promote_id)
class i_service_get_mini_game_info : public msg_base {
  BUS_MESSAGE(i_service_get_mini_game_info, I_SERVICE_GET_MINI_GAME_INFO_FIELDS)
};

// Broadcast when a version query's reply has been handled; `ret` is the
// reply's error code.
#define I_BROADCAST_VERSION_INFO_RESPOND_FIELDS(F) \
  F(int32_t, ret)                                  \
  F(std::string, key_file_path)
class i_broadcast_version_info_respond : public msg_base {
  BUS_MESSAGE(i_broadcast_version_info_respond, I_BROADCAST_VERSION_INFO_RESPOND_FIELDS)
};

// Broadcast after a successful version query.
#define I_BROADCAST_REPO_INFO_UPDATE_FIELDS(F) F(RepoInfo, repo_info)
class i_broadcast_repo_info_update : public msg_base {
  BUS_MESSAGE(i_broadcast_repo_info_update, I_BROADCAST_REPO_INFO_UPDATE_FIELDS)
};
