// The nesting check against TinyXML itself: documents put together at
// random from fragments that read differently in a tag, a quoted value, a
// node TinyXML does not know, a declaration and text; TinyXML parses each,
// and the depth of the tree it built bounds what the check may report.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/xml_depth.h"

namespace {

// Deterministic, so a failing document is found again.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t Below(uint32_t bound) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ % bound;
  }
  template <size_t N>
  const char* Pick(const char* const (&choices)[N]) {
    return choices[Below(N)];
  }

 private:
  uint32_t state_;
};

const char* const kNames[] = {"a", "B_1", "_x", "n.m", "e-f", "c:d", "\xC3\xA9t", "\x7f"};
const char* const kAttributes[] = {" v=\"a>b\"", " w='x\"y'",  " q=\"<c><c>\"",
                                   " u=bare",    " s = '/>' ", " r=\"&#60;\""};
const char* const kTexts[] = {"text", "  two  spaces ", "a > b", "&amp;&#x41;", "\xE4\xB8\xAD", "'", "\""};
const char* const kOthers[] = {"<1 x=\">\">",
                               "< a '>'>",
                               "<-x \"",
                               "<.y 'q>'",
                               "<!DOCTYPE r \"a>b\">",
                               "<?pi '>' ?>",
                               "<!x '",
                               "<!-- <a><a> -->",
                               "<!-- x'\" > -->",
                               "<![CDATA[<a><a>]]>",
                               "<![CDATA[ ' \" > ]]>",
                               "<?xml version=\"1.0\"?>",
                               "<?xml version='>'?>",
                               "<?xml encoding='GBK' foo='<a>'?>",
                               "\xEF\xBB\xBF"};
// Fragments that step over what follows them or may end the parse; rare,
// so that most documents still nest deep.
const char* const kRareAttributes[] = {" k=\"", " j='", " t='\xE0'"};
const char* const kRare[] = {
    "&#<e x='#1;", "\xE0<f y='", "\xE0", "&#x", "&#1a;", "</zz>", "<?xml encoding=\"UTF-8\"?>"};

// Elements open at most this deep in the generator's own count: TinyXML
// parses that far by recursion without danger to the test's stack.
constexpr size_t kDeepestOpen = 120;

std::string StartTag(Random& random, const std::string& name) {
  std::string tag = "<" + name;
  // Each attribute once: a repeated name ends TinyXML's parse.
  for (const char* attribute : kAttributes) {
    if (random.Below(4) == 0) tag += attribute;
  }
  if (random.Below(64) == 0) tag += random.Pick(kRareAttributes);
  return tag;
}

std::string GenerateDocument(Random& random) {
  std::string text;
  std::vector<std::string> open{random.Pick(kNames)};
  text += StartTag(random, open.back()) + ">";
  for (uint32_t steps = 20 + random.Below(200); steps > 0; --steps) {
    const uint32_t kind = random.Below(10);
    if (kind < 4 && open.size() < kDeepestOpen) {
      open.push_back(random.Pick(kNames));
      text += StartTag(random, open.back()) + ">";
    } else if (kind == 4 && !open.empty()) {
      text += "</" + open.back() + (random.Below(4) == 0 ? " >" : ">");
      open.pop_back();
    } else if (kind == 5) {
      text += StartTag(random, random.Pick(kNames)) + "/>";
    } else if (kind < 8) {
      text += random.Pick(kTexts);
    } else if (kind == 8) {
      text += random.Pick(kOthers);
    } else if (random.Below(16) == 0) {
      text += random.Pick(kRare);
    }
  }
  for (; !open.empty() && random.Below(8) != 0; open.pop_back()) text += "</" + open.back() + ">";
  return text;
}

// How deep TinyXML's tree nests, counted as the check counts: an element
// without children may have been written "<a/>", which does not nest.
int TreeNesting(const TiXmlNode* node, int depth) {
  int deepest = 0;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    if (!child->ToElement()) continue;
    const int level = child->FirstChild() ? std::max(depth + 1, TreeNesting(child, depth + 1)) : depth;
    deepest = std::max(deepest, level);
  }
  return deepest;
}

std::string Printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return shown;
}

class CondenseSetting {
 public:
  explicit CondenseSetting(bool condense) : saved_(TiXmlBase::IsWhiteSpaceCondensed()) {
    TiXmlBase::SetCondenseWhiteSpace(condense);
  }
  ~CondenseSetting() { TiXmlBase::SetCondenseWhiteSpace(saved_); }

 private:
  bool saved_;
};

TEST(XmlDepthParserTest, NeverReportsLessThanTheTreeTinyXmlBuilds) {
  const struct {
    XmlTextEncoding check;
    TiXmlEncoding parser;
  } encodings[] = {{XmlTextEncoding::kDetect, TIXML_ENCODING_UNKNOWN},
                   {XmlTextEncoding::kUtf8, TIXML_ENCODING_UTF8}};
  Random random(20261213);
  int deepTrees = 0;
  for (int document = 0; document < 1500; ++document) {
    const std::string text = GenerateDocument(random);
    for (const auto& encoding : encodings) {
      for (bool condense : {true, false}) {
        CondenseSetting setting(condense);
        TiXmlDocument parsed;
        parsed.Parse(text.c_str(), nullptr, encoding.parser);
        const int nesting = TreeNesting(&parsed, 0);
        if (nesting > 20) ++deepTrees;
        if (nesting > 0) {
          ASSERT_FALSE(XmlNestingWithin(text, nesting - 1, encoding.check))
              << "tree " << nesting << " deep, document " << document << ": " << Printable(text);
        }
        // Not more than the one level an empty element may add.
        ASSERT_TRUE(XmlNestingWithin(text, nesting + 1, encoding.check))
            << "tree " << nesting << " deep, document " << document << ": " << Printable(text);
      }
    }
  }
  EXPECT_GT(deepTrees, 100) << "the generator should reach deep trees";
}

}  // namespace
