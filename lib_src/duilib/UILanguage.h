// The language text table: texts by id, filled from language files of the
// skin source. UI thread only.
#pragma once

#include <string>

namespace DuiLib {

class CLanguageTable {
 public:
  // Loads "Text" children of the root (id, value) of a UTF-8 XML file of the
  // skin source into the table; a later id replaces an earlier one. False
  // when the file is missing, unreadable or has no root element.
  static bool LoadFile(const std::wstring& name);
  static bool LoadXml(const std::string& utf8Xml);
  // Null when no loaded file defines the id.
  static const std::wstring* Find(const std::wstring& id);
  // A skin attribute value that is exactly "%[ID]" is a reference to the
  // text under ID; any other value is itself. A reference no loaded file
  // defines gives ID, logged once per ID.
  static std::wstring ResolveReference(const std::wstring& value);
  static void Clear();
};

}  // namespace DuiLib
