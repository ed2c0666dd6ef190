// The announcement the bus gives outside listeners when a message name gets
// its first subscriber: type 1, cmd the name, data empty.
#pragma once

#include <cstdint>
#include <string>

#include "bus/msg_base.h"

#define COMM_CENTER_DATA_FIELDS(F) \
  F(int32_t, type)                 \
  F(std::string, cmd)              \
  F(std::string, data)
class comm_center_data : public json_record {
  BUS_RECORD(comm_center_data, COMM_CENTER_DATA_FIELDS)
};
