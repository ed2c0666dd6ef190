// The bounds of our TinyXML build: the parser itself stops at
// TIXML_MAX_ELEMENT_DEPTH levels with TIXML_ERROR_NESTING_TOO_DEEP, however
// the nesting is written or hidden, instead of recursing until the stack
// runs out; and at an element with more than TIXML_MAX_ELEMENT_ATTRIBUTES
// attributes with TIXML_ERROR_TOO_MANY_ATTRIBUTES, instead of comparing each
// new attribute with all earlier ones of its element.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kBound = TIXML_MAX_ELEMENT_DEPTH;
// Far more levels than any thread's stack takes by recursion.
constexpr int kStackOverflowLevels = 200000;
constexpr int kAttributeBound = TIXML_MAX_ELEMENT_ATTRIBUTES;
// As many as a settings record of 1 MiB can carry: without the bound, hours
// of comparisons.
constexpr int kRecordOfAttributes = 149000;

std::string Repeated(const std::string& part, int times) {
  std::string text;
  text.reserve(part.size() * times);
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

std::string Nested(int levels, const std::string& inner = "") {
  return Repeated("<a>", levels) + inner + Repeated("</a>", levels);
}

// " a0='' a1='' ...": `count` attributes of different names.
std::string Attributes(int count) {
  std::string text;
  text.reserve(static_cast<size_t>(count) * 12);
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=''";
  return text;
}

// Without recursion, so that a tree deeper than the bound is measured too.
int ElementDepth(const TiXmlNode& document) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> pending{{&document, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
      pending.emplace_back(child, depth + 1);
    }
  }
  return deepest;
}

enum class Outcome {
  kWhole,      // parsed without an error
  kTooDeep,    // stopped at the nesting bound
  kTooMany,    // stopped at the attribute bound
  kOtherError  // some other error, never a bound
};

struct Case {
  const char* what;
  std::string text;
  Outcome detected;  // TIXML_ENCODING_UNKNOWN: a byte order mark or the declaration decides
  Outcome utf8;      // TIXML_ENCODING_UTF8
};

std::vector<Case> Cases() {
  const std::string deeper = Nested(kBound + 1);
  const std::string overflow = Nested(kStackOverflowLevels);
  return {
      {"at the bound", Nested(kBound), Outcome::kWhole, Outcome::kWhole},
      {"one level past it", deeper, Outcome::kTooDeep, Outcome::kTooDeep},
      {"an empty element one level past it", Nested(kBound, "<b/>"), Outcome::kTooDeep, Outcome::kTooDeep},
      {"deep enough to overflow the stack", overflow, Outcome::kTooDeep, Outcome::kTooDeep},
      {"never closed", Repeated("<a>", kStackOverflowLevels), Outcome::kTooDeep, Outcome::kTooDeep},
      {"names of bytes above 127", Repeated("<\xC3\xA9>", kStackOverflowLevels), Outcome::kTooDeep,
       Outcome::kTooDeep},
      {"siblings do not add up", "<r>" + Repeated("<c>t</c><d/>", 5000) + "</r>", Outcome::kWhole,
       Outcome::kWhole},
      // An unknown node ends at its first '>', quotes or not: what follows is
      // read as elements.
      {"behind an unknown node", "<r><1 x='>" + overflow + "'></r>", Outcome::kTooDeep, Outcome::kTooDeep},
      {"behind a document type", "<!DOCTYPE r '>" + overflow, Outcome::kTooDeep, Outcome::kTooDeep},
      {"behind a processing instruction", "<r><?pi '>" + overflow + "'?></r>", Outcome::kTooDeep,
       Outcome::kTooDeep},
      {"behind a comment", "<!-- <a><a> -->" + overflow, Outcome::kTooDeep, Outcome::kTooDeep},
      {"behind a declaration", "<?xml version='1.0'?>" + overflow, Outcome::kTooDeep, Outcome::kTooDeep},
      {"behind CDATA", "<r><![CDATA[<a><a>]]>" + overflow + "</r>", Outcome::kTooDeep, Outcome::kTooDeep},
      // Inside these the same text is no markup at all.
      {"inside a comment", "<r><!--" + overflow + "--></r>", Outcome::kWhole, Outcome::kWhole},
      {"inside CDATA", "<r><![CDATA[" + overflow + "]]></r>", Outcome::kWhole, Outcome::kWhole},
      {"inside an attribute value", "<r v='" + overflow + "'/>", Outcome::kWhole, Outcome::kWhole},
      {"inside a declaration's value", "<?xml version='>" + overflow + "'?><r/>", Outcome::kWhole,
       Outcome::kWhole},
      // TinyXML keeps the last of two encodings and reads single bytes; read
      // as UTF-8, each 0xE0 swallows the "<d" after it.
      {"behind a declaration naming two encodings",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"latin1\"?>\n<Quillrun>" +
           Repeated("\xE0<d>", kStackOverflowLevels),
       Outcome::kTooDeep, Outcome::kOtherError},
      {"a byte order mark means UTF-8", "\xEF\xBB\xBF<Quillrun>" + Repeated("\xE0<d>", kStackOverflowLevels),
       Outcome::kOtherError, Outcome::kOtherError},
      {"attributes at their bound", "<r" + Attributes(kAttributeBound) + "/>", Outcome::kWhole,
       Outcome::kWhole},
      {"one attribute past it", "<r" + Attributes(kAttributeBound + 1) + "/>", Outcome::kTooMany,
       Outcome::kTooMany},
      {"one attribute past it on an element that goes on",
       "<r" + Attributes(kAttributeBound + 1) + "><c/></r>", Outcome::kTooMany, Outcome::kTooMany},
      {"a record of attributes far past it",
       "<Quillrun><DLRecord" + Attributes(kRecordOfAttributes) +
           "><HasDownLoad>1</HasDownLoad></DLRecord></Quillrun>",
       Outcome::kTooMany, Outcome::kTooMany},
      {"one attribute past it deep inside", Nested(kBound - 1, "<b" + Attributes(kAttributeBound + 1) + "/>"),
       Outcome::kTooMany, Outcome::kTooMany},
      // Each element has a count of its own.
      {"parents, children and siblings do not add up",
       "<r" + Attributes(kAttributeBound) + ">" + Repeated("<c" + Attributes(kAttributeBound) + "/>", 4) +
           "</r>",
       Outcome::kWhole, Outcome::kWhole},
      {"attributes inside a comment", "<r><!-- <c" + Attributes(kRecordOfAttributes) + "/> --></r>",
       Outcome::kWhole, Outcome::kWhole},
  };
}

TEST(TinyXmlNestingTest, TheParserStopsPastTheBound) {
  for (const Case& c : Cases()) {
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8}) {
      const bool utf8 = encoding == TIXML_ENCODING_UTF8;
      SCOPED_TRACE(std::string(c.what) + (utf8 ? " (UTF-8)" : " (detected)"));
      TiXmlDocument document;
      document.Parse(c.text.c_str(), nullptr, encoding);
      switch (utf8 ? c.utf8 : c.detected) {
        case Outcome::kWhole:
          EXPECT_FALSE(document.Error()) << document.ErrorDesc();
          break;
        case Outcome::kTooDeep:
          EXPECT_EQ(TiXmlBase::TIXML_ERROR_NESTING_TOO_DEEP, document.ErrorId()) << document.ErrorDesc();
          break;
        case Outcome::kTooMany:
          EXPECT_EQ(TiXmlBase::TIXML_ERROR_TOO_MANY_ATTRIBUTES, document.ErrorId()) << document.ErrorDesc();
          break;
        case Outcome::kOtherError:
          EXPECT_TRUE(document.Error());
          EXPECT_NE(TiXmlBase::TIXML_ERROR_NESTING_TOO_DEEP, document.ErrorId()) << document.ErrorDesc();
          EXPECT_NE(TiXmlBase::TIXML_ERROR_TOO_MANY_ATTRIBUTES, document.ErrorId()) << document.ErrorDesc();
          break;
      }
      // The element that met the bound is still linked by its parent.
      EXPECT_LE(ElementDepth(document), kBound + 1);
    }
  }
}

}  // namespace
