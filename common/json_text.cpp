// JSON text conversions shared by the bus, the reports and the replies; any thread may call
// them (every call uses its own reader and writer).
#include "common/json_text.h"

#include <cstring>
#include <exception>
#include <memory>
#include <sstream>

namespace {

// Json::FastWriter escapes every non-ASCII character as \uXXXX; the stream
// writer with these settings gives the same compact text with UTF-8 kept.
Json::StreamWriterBuilder MakeCompactBuilder() {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["commentStyle"] = "None";
  builder["emitUTF8"] = true;
  return builder;
}

}  // namespace

std::string json_compact_text(const Json::Value& value) {
  static const Json::StreamWriterBuilder builder = MakeCompactBuilder();
  std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  std::ostringstream out;
  writer->write(value, &out);
  out << '\n';
  return out.str();
}

namespace {

bool ParseText(const char* begin, const char* end, bool collectComments, Json::Value& out) {
  if (begin == nullptr || end == nullptr || end < begin) {
    begin = end = "";
  }
  try {
    Json::Reader reader;  // its default features: comments allowed, any root
    return reader.parse(begin, end, out, collectComments);
  } catch (const std::exception&) {
    // The reader throws when nesting exceeds its stack limit; to our callers
    // that is just text that is no usable JSON.
    return false;
  }
}

}  // namespace

bool json_parse_text(const char* begin, const char* end, Json::Value& out) {
  return ParseText(begin, end, /*collectComments=*/false, out);
}

bool json_parse_text_with_comments(const char* begin, const char* end, Json::Value& out) {
  return ParseText(begin, end, /*collectComments=*/true, out);
}

bool json_parse_text(const char* text, Json::Value& out) {
  if (text == nullptr) {
    text = "";
  }
  return json_parse_text(text, text + std::strlen(text), out);
}
