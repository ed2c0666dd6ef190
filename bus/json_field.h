// Converters between one JSON value and one reflected field. The readers take
// whatever a peer sends: they check the value's kind, clamp numbers to the
// field's range and never throw.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

// String: leading blanks, optional sign, digits up to the first other
// character (0 without digits). Number: its integer value, a real truncated
// toward zero. Boolean: 1 or 0. Anything else: 0. Clamped to 32 bits.
void json_read_int(const Json::Value& value, int32_t& field);

// As json_read_int, read as a signed 64-bit number and stored as its bit
// pattern, so -1 becomes 0xFFFFFFFFFFFFFFFF; unsigned JSON integers keep
// their full value.
void json_read_uint64(const Json::Value& value, uint64_t& field);

// String: its bytes. Number: decimal text of its integer value. Boolean: "1"
// or "0". Null, array, object: "0".
void json_read_string(const Json::Value& value, std::string& field);

// Appends each array element as json_read_int reads it; anything but an
// array appends nothing. The field is not cleared first.
void json_read_int_array(const Json::Value& value, std::vector<int32_t>& field);

void json_write_int(Json::Value& member, int32_t field);
void json_write_uint64(Json::Value& member, uint64_t field);
void json_write_string(Json::Value& member, const std::string& field);
// Appends one integer per element, so an empty list leaves the member null.
void json_write_int_array(Json::Value& member, const std::vector<int32_t>& field);

// The store of a 32-bit unsigned number (a message's sequence number) from a
// JSON number or boolean: integers keep their low 32 bits, reals are
// truncated first. Returns false, leaving `out`, for other kinds.
bool json_read_u32_bits(const Json::Value& value, uint32_t& out);

// Kind dispatch for the field tables: the field's C++ type picks the
// converter. An embedded record (message or plain record) reflects itself.
inline void json_read_field(const Json::Value& v, int32_t& f) { json_read_int(v, f); }
inline void json_read_field(const Json::Value& v, uint64_t& f) { json_read_uint64(v, f); }
inline void json_read_field(const Json::Value& v, std::string& f) { json_read_string(v, f); }
inline void json_read_field(const Json::Value& v, std::vector<int32_t>& f) { json_read_int_array(v, f); }
inline void json_write_field(Json::Value& m, int32_t f) { json_write_int(m, f); }
inline void json_write_field(Json::Value& m, uint64_t f) { json_write_uint64(m, f); }
inline void json_write_field(Json::Value& m, const std::string& f) { json_write_string(m, f); }
inline void json_write_field(Json::Value& m, const std::vector<int32_t>& f) { json_write_int_array(m, f); }

template <class Record>
void json_read_field(const Json::Value& value, Record& record) {
  record.from_json(value);
}

template <class Record>
void json_write_field(Json::Value& member, const Record& record) {
  record.to_json(member);
}

// Each array element is read into a fresh record with its defaults (an
// element that is no object keeps them) and appended.
template <class Record>
void json_read_field(const Json::Value& value, std::vector<Record>& list) {
  if (!value.isArray()) {
    return;
  }
  for (const Json::Value& element : value) {
    Record record;
    record.from_json(element);
    list.push_back(record);
  }
}

template <class Record>
void json_write_field(Json::Value& member, const std::vector<Record>& list) {
  if (!list.empty() && !member.isNull() && !member.isArray()) {
    member = Json::Value();
  }
  for (const Record& record : list) {
    Json::Value element;
    record.to_json(element);
    member.append(element);
  }
}
