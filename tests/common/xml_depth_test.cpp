#include "common/xml_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

std::string Nested(int levels, const std::string& inner = "") {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "<a>";
  text += inner;
  for (int i = 0; i < levels; ++i) text += "</a>";
  return text;
}

TEST(XmlDepthTest, MeasuresElementNestingAsTheParserReadsIt) {
  const std::string limit = Nested(kMaxXmlNestingDepth);
  const std::string deeper = Nested(kMaxXmlNestingDepth + 1);
  const struct {
    const char* what;
    std::string text;
    bool within;
  } cases[] = {
      {"empty", "", true},
      {"at the limit", limit, true},
      {"one level over", deeper, false},
      {"thousands deep", Nested(5000), false},
      {"never closed", Repeated("<a>", 3000), false},
      {"empty tags do not nest", Nested(kMaxXmlNestingDepth, std::string(500, 'x') + "<b/><b x='1'/>"), true},
      {"siblings do not add up", "<r>" + Repeated("<c>t</c><d/>", 5000) + "</r>", true},
      {"quoted '>' and '/>' stay inside the tag",
       Nested(kMaxXmlNestingDepth - 1, "<b v=\"a/>b>\" w='/>'>x</b>"), true},
      {"an opening tag with '/' in a quoted value still nests",
       Nested(kMaxXmlNestingDepth, "<b v=\"x/\">y</b>"), false},
      {"comments, CDATA and declarations do not nest",
       "<?xml version=\"1.0\"?><!DOCTYPE r><!-- <a><a><a> -->" +
           Nested(kMaxXmlNestingDepth, "<![CDATA[<a><a>]]>"),
       true},
      {"text after a NUL is not read", std::string("<r/>") + '\0' + Nested(5000), true},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlNestingWithin(c.text), c.within) << c.what;
}

TEST(XmlDepthTest, TheLimitIsTheCallersToChoose) {
  EXPECT_TRUE(XmlNestingWithin(Nested(3), 3));
  EXPECT_FALSE(XmlNestingWithin(Nested(4), 3));
}

}  // namespace
