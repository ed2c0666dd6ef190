// Field reflection shared by every bus message (msg_base) and every plain
// record (json_record): each type declares its fields once, as a list macro
// of (C++ type, name) pairs, and BUS_MESSAGE / BUS_RECORD turn that list into
// the members, in declaration order, and the table that reads and writes them
// under their own names as JSON keys.
//
//   #define REPO_INFO_FIELDS(F) F(uint64_t, game_id) F(std::string, version_id)
//   class RepoInfo : public msg_base { BUS_MESSAGE(RepoInfo, REPO_INFO_FIELDS) };
//
// Field kinds follow the C++ type: int32_t, uint64_t, std::string,
// std::vector<int32_t>, an embedded message or record, a vector of records.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

#include "bus/json_field.h"

// One reflected field. A table ends with an entry whose key is null.
template <class Owner>
struct field_entry {
  const char* key;
  unsigned key_length;
  void (*read)(const Json::Value& member, Owner& owner);
  void (*write)(Json::Value& member, const Owner& owner);
};

// A source that is no object changes nothing; a missing key reads as null,
// which resets a number to 0 and a text to "0".
template <class Owner>
void read_fields(const Json::Value& source, Owner& owner, const field_entry<Owner>* fields) {
  if (!source.isObject()) {
    return;
  }
  for (const field_entry<Owner>* f = fields; f->key != nullptr; ++f) {
    const Json::Value* member = source.find(f->key, f->key + f->key_length);
    f->read(member != nullptr ? *member : Json::Value::nullSingleton(), owner);
  }
}

// A type without fields leaves the target as it is (null prints as "null").
template <class Owner>
void write_fields(Json::Value& target, const Owner& owner, const field_entry<Owner>* fields) {
  if (fields->key == nullptr) {
    return;
  }
  if (!target.isNull() && !target.isObject()) {
    target = Json::Value(Json::objectValue);
  }
  for (const field_entry<Owner>* f = fields; f->key != nullptr; ++f) {
    f->write(*target.demand(f->key, f->key + f->key_length), owner);
  }
}

// Base of every bus message. `name` is the routing key and always the type's
// own name; `seq_num_` is never part of the JSON text.
class msg_base {
 public:
  explicit msg_base(const char* type_name) : name(type_name) {}

  // Reads every field from an object (see read_fields). Returns 0.
  virtual int from_json(const Json::Value& source) = 0;
  // Parses JSON text and reads it when it parses; unparsable text changes
  // nothing. Returns 0 in every case.
  virtual int parse(const char* text);
  // The compact JSON text of the fields, ending in a newline.
  virtual std::string to_string() const;
  // Writes every field into the target under its key. Returns 0.
  virtual int to_json(Json::Value& target) const = 0;
  virtual ~msg_base() = default;

  uint32_t seq_num_ = 0;
  std::string name;
};

// Base of the plain records: reflected like messages, without name.
class json_record {
 public:
  virtual int to_json(Json::Value& target) const = 0;
  virtual std::string to_string() const;
  virtual int parse(const char* text);
  virtual int from_json(const Json::Value& source) = 0;
  virtual ~json_record() = default;
};

#define BUS_DECLARE_MEMBER_(type, field) type field{};

#define BUS_FIELD_ENTRY_(type, field)                                                                        \
  {#field, sizeof(#field) - 1, [](const Json::Value& m, bus_self_type_& o) { json_read_field(m, o.field); }, \
   [](Json::Value& m, const bus_self_type_& o) { json_write_field(m, o.field); }},

#define BUS_REFLECT_(Type, LIST)                                                                      \
 public:                                                                                              \
  LIST(BUS_DECLARE_MEMBER_)                                                                           \
  using bus_self_type_ = Type;                                                                        \
  static const field_entry<Type>* field_table() {                                                     \
    static const field_entry<Type> table[] = {LIST(BUS_FIELD_ENTRY_){nullptr, 0u, nullptr, nullptr}}; \
    return table;                                                                                     \
  }                                                                                                   \
  int from_json(const Json::Value& source) override {                                                 \
    read_fields(source, *this, field_table());                                                        \
    return 0;                                                                                         \
  }                                                                                                   \
  int to_json(Json::Value& target) const override {                                                   \
    write_fields(target, *this, field_table());                                                       \
    return 0;                                                                                         \
  }

// For a message type: every field, the table, and a constructor that names it.
#define BUS_MESSAGE(Type, LIST) \
  BUS_REFLECT_(Type, LIST)      \
  Type() : msg_base(#Type) {}   \
  static const char* type_name() { return #Type; }

// For a plain record type.
#define BUS_RECORD(Type, LIST) \
  BUS_REFLECT_(Type, LIST)     \
  Type() = default;

// For a list macro of a type without fields.
#define BUS_NO_FIELDS(F)
