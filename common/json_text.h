// JSON text in and out, as every bus message and service body uses it:
// compact output with UTF-8 kept as it stands, and a reader that turns any
// failure (bad syntax, absurd nesting) into a plain false.
#pragma once

#include <json/json.h>

#include <string>

// Compact text of the value: no spaces or line breaks inside, object members
// in ascending byte order of their keys, strings with JSON escapes and their
// UTF-8 bytes passed through, one newline at the very end. Comments attached
// to the value are not written.
std::string json_compact_text(const Json::Value& value);

// Parses text with the reader's default features (comments allowed, any root
// kind). Returns false, leaving `out` unspecified, when the text is no JSON;
// never throws on any input. A null text is taken as empty.
bool json_parse_text(const char* text, Json::Value& out);
bool json_parse_text(const char* begin, const char* end, Json::Value& out);

// As json_parse_text, but the comments stay attached to the values, so a
// writer that writes comments puts them back.
bool json_parse_text_with_comments(const char* begin, const char* end, Json::Value& out);
