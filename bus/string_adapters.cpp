// The sequence number of a string-form request; any thread.
#include "bus/string_adapters.h"

#include "bus/json_field.h"
#include "common/json_text.h"

void read_request_seq_num(const char* request, msg_base& message) {
  Json::Value root;
  if (!json_parse_text(request, root) || !root.isObject()) {
    return;
  }
  static const char kKey[] = "seq_num_";
  if (const Json::Value* seq = root.find(kKey, kKey + sizeof(kKey) - 1)) {
    json_read_u32_bits(*seq, message.seq_num_);
  }
}
