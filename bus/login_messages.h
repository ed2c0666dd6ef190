// Login state messages and the quick-login window's saved accounts. Nothing
// in the program serves or sends most of them; callers get the defaults.
//
// i_service_get_login_info carries `kiv_ticket`, a credential: never log the
// text form of a login message, nor its ticket.
//
// The `name` field of the login messages (the user's name) hides
// msg_base::name; the routing name stays reachable through a msg_base.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bus/msg_base.h"

#define I_SERVICE_GET_LOGIN_INFO_FIELDS(F) \
  F(int32_t, is_login)                     \
  F(uint64_t, uin)                         \
  F(std::string, name)                     \
  F(uint64_t, kiv_id)                      \
  F(std::string, kiv_ticket)
class i_service_get_login_info : public msg_base {
  BUS_MESSAGE(i_service_get_login_info, I_SERVICE_GET_LOGIN_INFO_FIELDS)
};

#define I_SERVICE_SWITCH_LOGIN_STATUS_FIELDS(F) F(int32_t, status)
class i_service_switch_login_status : public msg_base {
  BUS_MESSAGE(i_service_switch_login_status, I_SERVICE_SWITCH_LOGIN_STATUS_FIELDS)
};

#define I_BROADCAST_LOGIN_SUCCESS_FIELDS(F) \
  F(uint64_t, uin)                          \
  F(std::string, name)                      \
  F(std::string, head_url)                  \
  F(int32_t, login_type)                    \
  F(uint64_t, kiv_id)                       \
  F(int32_t, account_type)
class i_broadcast_login_success : public msg_base {
  BUS_MESSAGE(i_broadcast_login_success, I_BROADCAST_LOGIN_SUCCESS_FIELDS)
};

#define I_BROADCAST_LOGOUT_SUCCESS_FIELDS(F) F(int32_t, result)
class i_broadcast_logout_success : public msg_base {
  BUS_MESSAGE(i_broadcast_logout_success, I_BROADCAST_LOGOUT_SUCCESS_FIELDS)
};

// One saved account of the quick-login window.
#define ACC_DETAIL_INFO_FIELDS(F) \
  F(uint64_t, uin)                \
  F(std::string, name)            \
  F(std::string, head)            \
  F(int32_t, pwd_saved)
class AccDetailInfo : public json_record {
  BUS_RECORD(AccDetailInfo, ACC_DETAIL_INFO_FIELDS)
};

#define SAVE_ACC_INFO_LIST_FIELDS(F) \
  F(int32_t, count)                  \
  F(std::vector<AccDetailInfo>, list)
class SaveAccInfoList : public json_record {
  BUS_RECORD(SaveAccInfoList, SAVE_ACC_INFO_LIST_FIELDS)
};
