// Key paths over TinyXML documents: segments separated by '\', each an
// element name, optionally with an attribute test "Name[attr=value]".
// Names and attribute values match ignoring case; empty segments vanish.
#pragma once

#include <string>
#include <vector>

class TiXmlElement;
class TiXmlNode;

std::vector<std::wstring> SplitKeyPath(const std::wstring& keyPath);

// False when a segment ending in ']' lacks a '[' or an '=' after it.
bool ParseKeySegment(const std::wstring& segment, std::wstring& name, std::wstring& attribute,
                     std::wstring& value);

// The element the path names under `node`; with `create`, missing elements
// are appended on the way. Null when a segment is malformed, an element is
// missing, or the path has no segment.
TiXmlElement* FindElementByPath(TiXmlNode* node, const std::wstring& keyPath, bool create);

TiXmlElement* FindChildElement(TiXmlNode* node, const std::wstring& name, const std::wstring& attribute,
                               const std::wstring& value);
// The first of `element` and its following sibling elements named `name`.
TiXmlElement* FindElementByName(TiXmlElement* element, const std::wstring& name);
bool GetAttributeNoCase(const TiXmlElement* element, const std::wstring& name, std::wstring& value);
TiXmlElement* AppendChildElement(TiXmlNode* parent, const std::wstring& name, const std::wstring& attribute,
                                 const std::wstring& value);
// Unlinks and deletes the first child of the text kind, wherever it stands.
void RemoveFirstTextChild(TiXmlElement* element);
