/*
 * Checks XmlNestingWithin, which reports whether a text's element nesting stays within a limit, by
 * default kMaxXmlNestingDepth. The text must be read the way TinyXML reads it: quoted values,
 * comments, CDATA, declarations, unknown nodes, character references and multi-byte characters can
 * hide or reveal a '<'. The points where TinyXML stops reading end the count. Each test pairs
 * texts built with Nested and Repeated with the answer expected for them. The explicit limit and
 * encoding arguments are exercised against their defaults.
 */
#include "common/xml_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// Nested(2, "x") gives "<a><a>x</a></a>": the levels argument is exactly the depth the check must
// report.
std::string Nested(int levels, const std::string& inner = "") {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "<a>";
  text += inner;
  for (int i = 0; i < levels; ++i) text += "</a>";
  return text;
}

TEST(XmlDepthTest, MeasuresElementNestingAsTheParserReadsIt) {
  // limit is exactly as deep as the default allows and must pass; deeper is one level past it and
  // must fail.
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
  // Called without a limit, so each case is measured against kMaxXmlNestingDepth.
  for (const auto& c : cases) EXPECT_EQ(XmlNestingWithin(c.text), c.within) << c.what;
}

// Each row hides nesting where a reader that took '<' differently from
// TinyXML would not count it, or shows where TinyXML stops reading.
TEST(XmlDepthTest, ReadsEveryConstructAsTheParserDoes) {
  // One level past the limit: a row comes out within only where the construct before it hides it
  // or the parse ends first.
  const std::string deeper = Nested(kMaxXmlNestingDepth + 1);
  // Per the rows below, kDetect takes UTF-8 from a byte order mark or a declaration without
  // another encoding, while kUtf8 always reads UTF-8.
  const auto detect = XmlTextEncoding::kDetect;
  const auto utf8 = XmlTextEncoding::kUtf8;
  // A one-byte string holding NUL, so a multi-byte character's bytes can be made to cover it.
  const std::string nul(1, '\0');
  const struct {
    const char* what;
    std::string text;
    XmlTextEncoding encoding;
    bool within;
  } cases[] = {
      {"a byte of 127 starts an element", Repeated("<\x7f>", kMaxXmlNestingDepth + 1), detect, false},
      {"a multi-byte name starts an element", Repeated("<\xC3\xA9>", kMaxXmlNestingDepth + 1), utf8, false},
      {"a declaration's version value may hold '>'", "<?xml version='>" + deeper + "'?><r/>", detect, true},
      {"a declaration's other names end at '>'", "<?xml foo='>" + deeper + "'?>", detect, false},
      {"a three-byte character steps over the '<' after it", "<r>\xE0<b x='" + deeper, utf8, false},
      {"without UTF-8 the same '<' starts a tag", "<r>\xE0<b x='" + deeper, detect, true},
      {"a byte order mark means UTF-8", "\xEF\xBB\xBF<r>\xE0<b x='" + deeper, detect, false},
      {"a declaration without encoding means UTF-8", "<?xml version='1.0'?><r>\xE0<b x='" + deeper, detect,
       false},
      {"a declaration naming another encoding does not",
       "<?xml version='1.0' encoding='GBK'?><r>\xE0<b x='" + deeper, detect, true},
      {"a multi-byte character steps over a NUL", "<r>\xE0" + nul + nul + deeper, utf8, false},
      {"a decimal reference runs to its ';'", "<r>&#<b x='#1;" + deeper, detect, false},
      {"a hexadecimal reference runs to its ';'", "<r>&#x<b x='x1;" + deeper, detect, false},
      {"a reference that is no number ends the parse", "<r>&#1a;" + deeper, detect, true},
      {"a wrong end tag ends the parse", "<a></b>" + deeper, detect, true},
      {"text beside the root ends the parse", "<r/>x" + deeper, detect, true},
      {"a repeated attribute ends the parse", "<r a='1' a='2'>" + deeper, detect, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XmlNestingWithin(c.text, kMaxXmlNestingDepth, c.encoding), c.within) << c.what;
}

// TinyXML reads any '<' not followed by a name start, "<!--", "<![CDATA["
// or "<?xml" as one node that ends at its first '>', quotes or not.
TEST(XmlDepthTest, AnUnknownNodeEndsAtItsFirstClosingBracket) {
  const std::string deeper = Nested(kMaxXmlNestingDepth + 1);
  // Each opening starts a quote that is still open at the '>' appended after it; TinyXML still
  // ends the node there, so deeper must be counted.
  const char* const openings[] = {"<1 v='",          "< a v='",  "<-x v='",  "<.y v='",
                                  "<!DOCTYPE r v='", "<?pi v='", "<!x v=\"", "<"};
  for (const char* opening : openings) {
    // Each opening is tried both at the top of the document and inside a root element.
    for (const std::string& where : {std::string(), std::string("<r>")}) {
      // The trailing quotes and '>' would close the node for a quote-aware reader, which would
      // then see deeper only as a quoted value.
      const std::string text = where + opening + ">" + deeper + "'\">";
      EXPECT_FALSE(XmlNestingWithin(text)) << text.substr(0, 24);
    }
  }
}

TEST(XmlDepthTest, TheLimitIsTheCallersToChoose) {
  // Three levels pass at limit 3 and four fail, so the limit itself is allowed.
  EXPECT_TRUE(XmlNestingWithin(Nested(3), 3));
  EXPECT_FALSE(XmlNestingWithin(Nested(4), 3));
}

}  // namespace
