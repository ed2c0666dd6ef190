// The data report: any component calls the service i_service_data_report
// with one of these; the reporter fills in the machine's details and sends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bus/msg_base.h"

#define HEADER_FIELDS(F) F(std::string, from_src)
class Header : public msg_base {
  BUS_MESSAGE(Header, HEADER_FIELDS)
};

// `ext_content` is itself a JSON text.
#define I_SERVICE_DATA_REPORT_FIELDS(F) \
  F(std::vector<int32_t>, int_list)     \
  F(Header, head)                       \
  F(std::string, app_id)                \
  F(uint64_t, game_id)                  \
  F(uint64_t, region_id)                \
  F(std::string, uid)                   \
  F(std::string, login_channel_id)      \
  F(std::string, mac_id)                \
  F(std::string, client_version)        \
  F(std::string, client_type)           \
  F(std::string, channel_id)            \
  F(std::string, action)                \
  F(std::string, subaction)             \
  F(std::string, ext_content)
class i_service_data_report : public msg_base {
  BUS_MESSAGE(i_service_data_report, I_SERVICE_DATA_REPORT_FIELDS)
};
