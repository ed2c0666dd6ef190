#include "common/xml_depth.h"

#include <cstring>

namespace {

bool StartsWith(const char* at, const char* prefix) {
  return std::strncmp(at, prefix, std::strlen(prefix)) == 0;
}

// The position just past `end` at or after `at`, or the text's end.
const char* SkipPast(const char* at, const char* end) {
  const char* found = std::strstr(at, end);
  return found ? found + std::strlen(end) : at + std::strlen(at);
}

// `at` is on the '<' of an opening tag. The position past its '>' (a '>'
// inside a quoted value does not end it); `empty` tells "<a/>" from "<a>".
const char* SkipOpeningTag(const char* at, bool& empty) {
  char quote = '\0';
  const char* last = at;
  for (++at; *at; ++at) {
    if (quote) {
      if (*at == quote) quote = '\0';
    } else if (*at == '"' || *at == '\'') {
      quote = *at;
    } else if (*at == '>') {
      empty = *last == '/';
      return at + 1;
    }
    last = at;
  }
  empty = false;
  return at;
}

}  // namespace

bool XmlNestingWithin(const std::string& text, int limit) {
  int depth = 0;
  const char* at = text.c_str();
  while (*at) {
    if (*at != '<') {
      ++at;
    } else if (StartsWith(at, "<!--")) {
      at = SkipPast(at + 4, "-->");
    } else if (StartsWith(at, "<![CDATA[")) {
      at = SkipPast(at + 9, "]]>");
    } else if (StartsWith(at, "<?") || StartsWith(at, "<!")) {
      at = SkipPast(at + 2, ">");
    } else if (StartsWith(at, "</")) {
      if (depth > 0) --depth;
      at = SkipPast(at + 2, ">");
    } else {
      bool empty = false;
      at = SkipOpeningTag(at, empty);
      if (!empty && ++depth > limit) return false;
    }
  }
  return true;
}
