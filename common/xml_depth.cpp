// Walks XML text step by step as TinyXML's parser does and counts the
// elements open at each point. Every step is the parser's own rule, and the
// walk stops where the parser stops. Any thread.
#include "common/xml_depth.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The parser's character classes, through the same C library calls.
bool IsWhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }

bool IsNameStart(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return (byte < 127 ? std::isalpha(byte) != 0 : true) || c == '_';
}

bool IsNameChar(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  const bool alphaNum = byte < 127 ? std::isalnum(byte) != 0 : true;
  return alphaNum || c == '_' || c == '-' || c == '.' || c == ':';
}

// Bytes the parser steps over for one character when it reads UTF-8; it
// does not look at the bytes it steps over, not even for a NUL or a '<'.
int Utf8StepLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const struct {
  const char* text;
  char character;
} kNamedEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

// Unknown: nothing decided yet; legacy: a declaration named another encoding.
enum class Reading { kUnknown, kUtf8, kLegacy };

class NestingWalk {
 public:
  NestingWalk(const std::string& text, int limit, XmlTextEncoding encoding)
      : text_(text),
        limit_(limit),
        reading_(encoding == XmlTextEncoding::kUtf8 ? Reading::kUtf8 : Reading::kUnknown) {}

  bool Within() {
    if (reading_ == Reading::kUnknown && Matches(0, "\xEF\xBB\xBF")) reading_ = Reading::kUtf8;
    size_t at = SkipWhiteSpace(0);
    while (At(at) && WalkNext(at)) at = SkipWhiteSpace(at);
    return !tooDeep_;
  }

 private:
  // The text as the parser sees it through c_str(): a NUL past the end.
  char At(size_t at) const { return at < text_.size() ? text_[at] : '\0'; }

  bool Matches(size_t at, const char* prefix, bool ignoreCase = false) const {
    for (; *prefix; ++prefix, ++at) {
      const char c = At(at);
      if (c == '\0') return false;
      if (ignoreCase ? AsciiLower(c) != AsciiLower(*prefix) : c != *prefix) return false;
    }
    return true;
  }

  // Reading UTF-8, the parser also skips byte order marks as white space.
  size_t SkipWhiteSpace(size_t at) const {
    for (;;) {
      const bool mark =
          Matches(at, "\xEF\xBB\xBF") || Matches(at, "\xEF\xBF\xBE") || Matches(at, "\xEF\xBF\xBF");
      if (reading_ == Reading::kUtf8 && mark) {
        at += 3;
      } else if (At(at) != '\0' && IsWhiteSpace(At(at))) {
        ++at;
      } else {
        return at;
      }
    }
  }

  // Past the first `end` at or after `at`, or on the NUL that comes first.
  size_t PastFirst(size_t at, const char* end) const {
    while (At(at) && !Matches(at, end)) ++at;
    return At(at) ? at + std::strlen(end) : at;
  }

  bool ReadName(size_t& at, std::string* name) const {
    if (!IsNameStart(At(at))) return false;
    const size_t start = at;
    while (IsNameChar(At(at))) ++at;
    if (name) name->assign(text_, start, at - start);
    return true;
  }

  // A character reference runs to the first ';' (whatever lies between)
  // when the characters just before it are digits back to the '#' or 'x'.
  bool StepNumericReference(size_t& at, std::string& value) const {
    const bool hex = At(at + 2) == 'x';
    const size_t digits = at + (hex ? 3 : 2);
    if (hex && !At(digits)) return false;
    size_t semicolon = digits;
    while (At(semicolon) && At(semicolon) != ';') ++semicolon;
    if (!At(semicolon)) return false;
    uint32_t code = 0;
    uint32_t weight = 1;
    for (size_t q = semicolon - 1; At(q) != (hex ? 'x' : '#'); --q) {
      const int digit = DigitValue(At(q), hex);
      if (digit < 0) return false;
      code += weight * static_cast<uint32_t>(digit);
      weight *= hex ? 16 : 10;
    }
    value += static_cast<char>(code);  // the byte the parser keeps outside UTF-8
    at = semicolon + 1;
    return true;
  }

  bool StepEntity(size_t& at, std::string& value) const {
    if (At(at + 1) == '#' && At(at + 2)) return StepNumericReference(at, value);
    for (const auto& entity : kNamedEntities) {
      if (Matches(at, entity.text)) {
        value += entity.character;
        at += std::strlen(entity.text);
        return true;
      }
    }
    value += '&';
    ++at;
    return true;
  }

  bool StepCharacter(size_t& at, std::string& value) const {
    const unsigned char lead = static_cast<unsigned char>(At(at));
    const size_t length = reading_ == Reading::kUtf8 ? Utf8StepLength(lead) : 1;
    if (length == 1 && lead == '&') return StepEntity(at, value);
    value.append(text_, at, length);
    at += length;
    return true;
  }

  // Text up to `end`, read character by character; `at` ends past `end`.
  // The parser fails when nothing follows `end`.
  bool ReadText(size_t& at, const char* end, std::string& value) const {
    while (At(at) && !Matches(at, end)) {
      if (!StepCharacter(at, value)) return false;
    }
    if (!At(at)) return false;
    at += std::strlen(end);
    return At(at) != '\0';
  }

  // name = value, the value quoted or, leniently, not.
  bool ReadAttribute(size_t& at, std::string* name, std::string& value) const {
    at = SkipWhiteSpace(at);
    if (!ReadName(at, name) || !At(at)) return false;
    at = SkipWhiteSpace(at);
    if (At(at) != '=') return false;
    at = SkipWhiteSpace(at + 1);
    const char quote = At(at);
    if (quote == '"' || quote == '\'') {
      const char end[] = {quote, '\0'};
      return ReadText(++at, end, value);
    }
    for (; At(at) && !IsWhiteSpace(At(at)) && At(at) != '/' && At(at) != '>'; ++at) {
      if (At(at) == '"' || At(at) == '\'') return false;
      value += At(at);
    }
    return At(at) != '\0';
  }

  // Only the version, encoding and standalone values are read as values;
  // anything else runs to white space or '>'.
  bool WalkDeclaration(size_t& at, std::string& encodingName) const {
    at += std::strlen("<?xml");
    while (At(at)) {
      if (At(at) == '>') {
        ++at;
        return true;
      }
      at = SkipWhiteSpace(at);
      if (!At(at)) return false;
      std::string value;
      if (Matches(at, "version", true) || Matches(at, "standalone", true)) {
        if (!ReadAttribute(at, nullptr, value)) return false;
      } else if (Matches(at, "encoding", true)) {
        if (!ReadAttribute(at, nullptr, encodingName)) return false;
      } else {
        while (At(at) && At(at) != '>' && !IsWhiteSpace(At(at))) ++at;
      }
    }
    return false;
  }

  static Reading ReadingNamedBy(const std::string& encodingName) {
    const char* name = encodingName.c_str();
    const size_t length = std::strlen(name);
    auto startsWith = [&](const char* prefix) {
      const size_t prefixLength = std::strlen(prefix);
      if (length < prefixLength) return false;
      for (size_t i = 0; i < prefixLength; ++i) {
        if (AsciiLower(name[i]) != AsciiLower(prefix[i])) return false;
      }
      return true;
    };
    return (length == 0 || startsWith("UTF-8") || startsWith("UTF8")) ? Reading::kUtf8 : Reading::kLegacy;
  }

  bool Open(const std::string& name) {
    open_.push_back(name);
    tooDeep_ = static_cast<int>(open_.size()) > limit_;
    return !tooDeep_;
  }

  // `at` is on the '<' of an element's start tag.
  bool WalkElement(size_t& at) {
    at = SkipWhiteSpace(at + 1);
    std::string name;
    if (!ReadName(at, &name) || !At(at)) return false;
    std::vector<std::string> attributes;
    for (;;) {
      at = SkipWhiteSpace(at);
      if (At(at) == '/') {
        if (At(at + 1) != '>') return false;
        at += 2;
        return true;
      }
      if (At(at) == '>') {
        ++at;
        return Open(name);
      }
      std::string attribute;
      std::string value;
      if (!At(at) || !ReadAttribute(at, &attribute, value) || !At(at)) return false;
      for (const std::string& seen : attributes) {
        if (seen == attribute) return false;
      }
      attributes.push_back(attribute);
    }
  }

  // `at` is on "</": only the innermost element's own end tag is accepted.
  bool WalkEndTag(size_t& at) {
    const std::string end = "</" + open_.back();
    if (!Matches(at, end.c_str())) return false;
    at = SkipWhiteSpace(at + end.size());
    if (At(at) != '>') return false;
    ++at;
    open_.pop_back();
    return true;
  }

  // `at` is on a '<'; the character after it decides what it starts.
  bool WalkNode(size_t& at) {
    if (Matches(at, "<?xml", true)) {
      std::string encodingName;
      const bool parsed = WalkDeclaration(at, encodingName);
      if (open_.empty() && reading_ == Reading::kUnknown) reading_ = ReadingNamedBy(encodingName);
      return parsed;
    }
    if (Matches(at, "<!--")) {
      at = PastFirst(at + 4, "-->");
    } else if (Matches(at, "<![CDATA[")) {
      at = PastFirst(at + 9, "]]>");
    } else if (Matches(at, "<!") || !IsNameStart(At(at + 1))) {
      at = PastFirst(at + 1, ">");
    } else {
      return WalkElement(at);
    }
    return true;
  }

  // False where the parser stops: outside the root only nodes are read.
  bool WalkNext(size_t& at) {
    if (open_.empty()) return At(at) == '<' && WalkNode(at);
    if (Matches(at, "</")) return WalkEndTag(at);
    if (At(at) == '<') return WalkNode(at);
    std::string text;
    if (!ReadText(at, "<", text)) return false;
    --at;  // back on the '<' that ended the text
    return true;
  }

  const std::string& text_;
  const int limit_;
  Reading reading_;
  std::vector<std::string> open_;  // names of the elements open at the walk's point
  bool tooDeep_ = false;
};

}  // namespace

bool XmlNestingWithin(const std::string& text, int limit, XmlTextEncoding encoding) {
  return NestingWalk(text, limit, encoding).Within();
}
