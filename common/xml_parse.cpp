// TinyXML parsing of whole texts; any thread (TinyXML keeps no state but
// its white-space setting, which its callers set up front).
#include "common/xml_parse.h"

#include <new>

#include "common/format.h"

namespace {

// An element put after the text: TinyXML reaches it only when it read the
// whole text. Where it stops early, silently, the pointer it returns does not
// tell (it is null at the end of the text too), but the last node it made is
// then another.
constexpr char kEndMark[] = "_end_of_text_";

bool IsEndMark(const TiXmlNode* node) {
  const TiXmlElement* element = node ? node->ToElement() : nullptr;
  return element && element->ValueStr() == kEndMark && !element->FirstChild() && !element->FirstAttribute();
}

bool ParseMarkedXml(std::string& text, TiXmlEncoding encoding, TiXmlDocument& document,
                    std::string& problem) {
  const size_t size = text.size();
  text += std::string("\n<") + kEndMark + "/>";
  const size_t marked = text.size();
  text.append(kXmlTextPadding, '\0');
  const char* begin = text.c_str();
  const char* stop = document.Parse(begin, nullptr, encoding);
  if (document.Error()) {
    problem = StringPrintfA("%s at row %d", document.ErrorDesc(), document.ErrorRow());
    return false;
  }
  TiXmlNode* last = document.LastChild();
  const size_t at = stop ? static_cast<size_t>(stop - begin) : marked;
  if (at != marked || !IsEndMark(last)) {
    problem = at < size ? StringPrintfA("the parser stopped at byte %u of %u", static_cast<unsigned>(at),
                                        static_cast<unsigned>(size))
                        : std::string("the parser stopped before the end");
    return false;
  }
  document.RemoveChild(last);
  return true;
}

}  // namespace

bool ParseWholeXml(std::string text, TiXmlEncoding encoding, TiXmlDocument& document, std::string& problem) {
  try {
    return ParseMarkedXml(text, encoding, document, problem);
  } catch (const std::bad_alloc&) {
    // TinyXML links a node to its parent only once the node is parsed: the
    // nodes it was still parsing when memory ran out are lost; the rest go.
    document.Clear();
    problem = "out of memory";  // short enough to need no memory of its own
    return false;
  }
}
