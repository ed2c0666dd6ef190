// Planted links of the tests; the test's thread only.
#include "tests/support/planted_link.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/folder_link.h"

namespace testsupport {

PlantedLink::PlantedLink(Plant kind, const std::wstring& name, const std::wstring& target)
    : m_kind(kind), m_name(name) {
  switch (kind) {
    case Plant::kNothing:
      m_made = true;
      break;
    case Plant::kHardLink:
      m_made = CreateHardLinkW(name.c_str(), target.c_str(), nullptr) != FALSE;
      break;
    case Plant::kFileLink:
      m_made = MakeFileLink(name, target);
      break;
    case Plant::kFolderLink:
      m_made = MakeFolderLink(name, target);
      break;
  }
}

// A second name goes with its scratch folder; a link must go first, as the
// folder's removal would follow it.
PlantedLink::~PlantedLink() {
  if (!m_made) return;
  bool removed = true;
  if (m_kind == Plant::kFileLink) removed = RemoveFileLink(m_name);
  if (m_kind == Plant::kFolderLink) removed = RemoveFolderLink(m_name);
  EXPECT_TRUE(removed) << "the planted link stayed";
}

bool PlantSkips::Made(const PlantedLink& link, const char* row) {
  if (!link.made()) m_rows += std::string(" ") + row + ";";
  return link.made();
}

}  // namespace testsupport
