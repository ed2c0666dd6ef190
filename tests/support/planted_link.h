// A name planted where a unit under test writes or deletes, leading to
// something elsewhere, and the bookkeeping of a table whose rows need a kind
// of link this system may not make.
#pragma once

#include <string>

namespace testsupport {

enum class Plant {
  kNothing,     // the row's control: no link at all
  kHardLink,    // a second name of a file elsewhere
  kFileLink,    // a symbolic link to a file elsewhere
  kFolderLink,  // a link (symbolic or junction) to a folder elsewhere
};

// Makes `name` lead to `target` (an existing file; a folder for
// kFolderLink). Declare it after the scratch folders that hold it: when it
// goes it removes the link, not what it leads to, before they go.
class PlantedLink {
 public:
  PlantedLink(Plant kind, const std::wstring& name, const std::wstring& target);
  ~PlantedLink();
  PlantedLink(const PlantedLink&) = delete;
  PlantedLink& operator=(const PlantedLink&) = delete;

  bool made() const { return m_made; }
  const std::wstring& name() const { return m_name; }

 private:
  Plant m_kind;
  std::wstring m_name;
  bool m_made = false;
};

// The rows of a table whose link could not be made here: they are passed
// over and named, so the other rows still run and the test ends with
// `if (skips.any()) GTEST_SKIP() << skips.rows();`.
class PlantSkips {
 public:
  // True when `link` was made; otherwise notes `row`.
  bool Made(const PlantedLink& link, const char* row);
  bool any() const { return !m_rows.empty(); }
  std::string rows() const { return "no link made here for:" + m_rows; }

 private:
  std::string m_rows;
};

}  // namespace testsupport
