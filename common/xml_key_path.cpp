// Key-path walking over TinyXML documents; no state of its own.
#include "common/xml_key_path.h"

#include <tinyxml.h>

#include <cwchar>

#include "common/text_convert.h"

// Runs while start <= size, so the piece after the last '\' is taken. Example "a\\b\": "a" at 0,
// an empty piece at 2 skipped, "b" at 3, then start 5 finds no '\' and the empty tail is skipped.
std::vector<std::wstring> SplitKeyPath(const std::wstring& keyPath) {
  std::vector<std::wstring> segments;
  size_t start = 0;
  while (start <= keyPath.size()) {
    size_t end = keyPath.find(L'\\', start);
    if (end == std::wstring::npos) end = keyPath.size();
    if (end > start) segments.push_back(keyPath.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

bool ParseKeySegment(const std::wstring& segment, std::wstring& name, std::wstring& attribute,
                     std::wstring& value) {
  name.clear();
  attribute.clear();
  value.clear();
  // An empty segment or one not ending in ']' is a plain name with no attribute test.
  if (segment.empty() || segment.back() != L']') {
    name = segment;
    return true;
  }
  // Uses the last '[' and the last '=': "Item[id=7]" gives open 4, equals 7, name "Item",
  // attribute "id".
  size_t open = segment.rfind(L'[');
  size_t equals = segment.rfind(L'=');
  if (open == std::wstring::npos || equals == std::wstring::npos || equals < open) return false;
  name = segment.substr(0, open);
  attribute = segment.substr(open + 1, equals - open - 1);
  // The length 10 - 1 - 7 - 1 = 1 takes "7" and drops the ']'.
  value = segment.substr(equals + 1, segment.size() - 1 - equals - 1);
  return true;
}

TiXmlElement* FindElementByPath(TiXmlNode* node, const std::wstring& keyPath, bool create) {
  for (const std::wstring& segment : SplitKeyPath(keyPath)) {
    // A null node, from a missing element without `create` or a failed append, stops the walk, so
    // the result is null.
    if (!node) break;
    std::wstring name, attribute, value;
    if (!ParseKeySegment(segment, name, attribute, value)) return nullptr;
    TiXmlElement* child = FindChildElement(node, name, attribute, value);
    if (!child && create) child = AppendChildElement(node, name, attribute, value);
    node = child;
  }
  // An empty path skips the loop, so the node passed in is returned when it is an element and null
  // otherwise.
  return node ? node->ToElement() : nullptr;
}

TiXmlElement* FindChildElement(TiXmlNode* node, const std::wstring& name, const std::wstring& attribute,
                               const std::wstring& value) {
  // Each step resumes the name search from the next sibling element, so candidates come in
  // document order and the first whose attribute matches wins.
  for (TiXmlElement* element = FindElementByName(node->FirstChildElement(), name); element;
       element = FindElementByName(element->NextSiblingElement(), name)) {
    // An empty attribute means no test: the first element with the name is taken.
    if (attribute.empty()) return element;
    std::wstring actual;
    if (GetAttributeNoCase(element, attribute, actual) && _wcsicmp(actual.c_str(), value.c_str()) == 0) {
      return element;
    }
  }
  return nullptr;
}

TiXmlElement* FindElementByName(TiXmlElement* element, const std::wstring& name) {
  for (; element; element = element->NextSiblingElement()) {
    std::wstring elementName;
    // A name that does not convert from UTF-8 ends the whole search with null, even if a later
    // sibling would match.
    if (!Utf8ToWideString(element->ValueStr(), elementName)) return nullptr;
    if (_wcsicmp(elementName.c_str(), name.c_str()) == 0) return element;
  }
  return nullptr;
}

bool GetAttributeNoCase(const TiXmlElement* element, const std::wstring& name, std::wstring& value) {
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
       attribute = attribute->Next()) {
    std::wstring attributeName, attributeValue;
    // Any attribute that fails to convert makes the lookup false, even when it comes before the
    // wanted one.
    if (!Utf8ToWideString(attribute->NameTStr(), attributeName) ||
        !Utf8ToWideString(attribute->ValueStr(), attributeValue)) {
      return false;
    }
    if (_wcsicmp(attributeName.c_str(), name.c_str()) == 0) {
      value = attributeValue;
      return true;
    }
  }
  return false;
}

TiXmlElement* AppendChildElement(TiXmlNode* parent, const std::wstring& name, const std::wstring& attribute,
                                 const std::wstring& value) {
  std::string name8, attribute8, value8;
  // Every conversion is done before the element is created, so a failure links nothing.
  if (!WideToUtf8String(name, name8) || !WideToUtf8String(attribute, attribute8) ||
      !WideToUtf8String(value, value8)) {
    return nullptr;
  }
  TiXmlElement* element = new TiXmlElement(name8);
  if (!attribute8.empty()) element->SetAttribute(attribute8, value8);
  // LinkEndChild puts the element last and hands it to the parent, which then owns it.
  parent->LinkEndChild(element);
  return element;
}

void RemoveFirstTextChild(TiXmlElement* element) {
  for (TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
    if (child->ToText()) {
      // RemoveChild frees the child, so the loop returns at once rather than reading its sibling.
      element->RemoveChild(child);
      return;
    }
  }
}
