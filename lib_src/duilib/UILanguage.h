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
  static void Clear();
};

}  // namespace DuiLib
