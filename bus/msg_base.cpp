// Text forms shared by every message and record; any thread, one object at a
// time.
#include "bus/msg_base.h"

#include "common/json_text.h"

namespace {

template <class Reflected>
std::string FieldsAsText(const Reflected& object) {
  Json::Value root;
  object.to_json(root);
  return json_compact_text(root);
}

template <class Reflected>
void ReadFieldsFromText(Reflected& object, const char* text) {
  Json::Value root;
  if (json_parse_text(text, root)) {
    object.from_json(root);
  }
}

}  // namespace

int msg_base::parse(const char* text) {
  ReadFieldsFromText(*this, text);
  return 0;
}

std::string msg_base::to_string() const { return FieldsAsText(*this); }

int json_record::parse(const char* text) {
  ReadFieldsFromText(*this, text);
  return 0;
}

std::string json_record::to_string() const { return FieldsAsText(*this); }
