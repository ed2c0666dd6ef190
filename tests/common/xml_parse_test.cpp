// Whole-text parsing: TinyXML's errors, and the texts it stops reading
// early without one, count as damaged alike.
#include "common/xml_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kRecord[] = "<Quillrun><DLRecord><HasDownLoad>1</HasDownLoad></DLRecord></Quillrun>";

std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

std::string Printed(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  document.Accept(&printer);
  return printer.Str();
}

TEST(XmlParseTest, OnlyATextReadToItsEndIsWhole) {
  const std::string record = kRecord;
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
  const struct {
    const char* what;
    std::string text;
    bool whole;
    const char* root;    // whole texts: the root element, or none
    const char* reason;  // damaged ones: a part of the problem
  } cases[] = {
      {"a record", declaration + record + "\n", true, "Quillrun", nullptr},
      {"white space after the root", record + " \r\n\t\n", true, "Quillrun", nullptr},
      {"the declaration alone, as a new settings file holds it", declaration, true, nullptr, nullptr},
      {"a declaration and a comment", declaration + "<!-- nothing yet -->", true, nullptr, nullptr},
      {"an element of the end mark's own name", record + "<_end_of_text_/>", true, "Quillrun", nullptr},
      {"a declaration attribute without a value",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone?>\n" + record, false, nullptr, "stopped"},
      {"a declaration value without its closing quote", "<?xml version=\"1.0\" encoding=\"UTF-8?>\n" + record,
       false, nullptr, "stopped"},
      {"a declaration after the root that cannot be read", record + "<?xml version?>", false, nullptr,
       "stopped"},
      {"text between the declaration and the root", declaration + "text" + record, false, nullptr,
       "stopped at byte 40 of 114"},
      {"text after the root", record + "x", false, nullptr, "stopped at byte 70 of 71"},
      {"a NUL after the root", record + std::string(1, '\0') + "<More/>", false, nullptr, "stopped"},
      {"an unclosed comment at the end", record + "<!-- ", false, nullptr, "stopped"},
      {"a character cut short after the root", record + "\xE6", false, nullptr, "stopped"},
      {"cut inside the root", declaration + "<Quillrun><DLRecord>", false, nullptr, "row"},
      {"nested too deep", Repeated("<d>", 100), false, nullptr, "nested too deeply"},
      {"empty", "", true, nullptr, nullptr},
  };
  for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (encoding == TIXML_ENCODING_UTF8 ? " (UTF-8)" : " (detected)"));
      TiXmlDocument document;
      std::string problem;
      ASSERT_EQ(c.whole, ParseWholeXml(c.text, encoding, document, problem)) << problem;
      if (!c.whole) {
        EXPECT_NE(std::string::npos, problem.find(c.reason)) << problem;
        continue;
      }
      const TiXmlElement* root = document.RootElement();
      EXPECT_EQ(c.root ? c.root : "(none)", root ? root->ValueStr() : "(none)");
      // The mark that shows the end was reached is not part of the document.
      EXPECT_EQ(std::string::npos, Printed(document).find("_end_of_text_/>\n")) << Printed(document);
    }
  }
}

// A text ending inside a multi-byte character: TinyXML steps over the whole
// character, past the end of the text. Here the bytes past the end (still
// in the string's buffer) read as nesting elements, which must never be
// parsed.
TEST(XmlParseTest, ATextEndingInsideACharacterIsNotReadPastItsEnd) {
  for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8}) {
    std::string text = "<?xml version=\"1.0\"?><r>x\xE6" + Repeated("<d>", 40);
    text.resize(text.find('\xE6') + 1);
    TiXmlDocument document;
    std::string problem;
    EXPECT_FALSE(ParseWholeXml(std::move(text), encoding, document, problem));
    const TiXmlElement* root = document.RootElement();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, root->FirstChildElement()) << problem;
  }
}

}  // namespace
