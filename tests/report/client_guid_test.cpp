// The client GUID file: a value already there is used as it stands; a new
// one is stored only in a file of the program's own.
#include "report/client_guid.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/report/guid_file.h"
#include "tests/support/planted_link.h"
#include "tests/support/test_files.h"
#include "tests/support/test_support.h"

namespace {

TEST(ClientGuid, AnExistingValueIsUsedAsItStands) {
  const testsupport::ScratchDir scratch;
  const std::wstring& dir = scratch.path();
  SetAppDataDirForTest(dir);
  const std::wstring file = GetClientGuidFile();
  CreateDirectoryW((dir + L"\\Corvane").c_str(), nullptr);
  CreateDirectoryW((dir + L"\\Corvane\\Velmoor").c_str(), nullptr);
  WritePrivateProfileStringW(L"QOS", L"GUID", L"kept-value", file.c_str());
  EXPECT_EQ(GetClientGuid(), "kept-value");
  EXPECT_EQ(ReadGuidValue(file), L"kept-value");
  SetAppDataDirForTest(L"");
}

// A new GUID goes into the file only when neither its folders nor the file
// lead elsewhere; the run still has its GUID, and what lies elsewhere keeps
// its bytes.
TEST(ClientGuid, ANewValueIsNotStoredThroughALinkOrASecondName) {
  using testsupport::Plant;
  const struct {
    const char* what;
    Plant plant;
  } cases[] = {
      {"nothing planted", Plant::kNothing},
      {"Corvane is a link", Plant::kFolderLink},
      {"Common.ini is a second name", Plant::kHardLink},
      {"Common.ini is a symbolic link", Plant::kFileLink},
  };
  testsupport::PlantSkips skips;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::ScratchDir appData;
    const testsupport::ScratchDir outside;
    const std::wstring victim = outside.Join(L"victim.ini");
    ASSERT_TRUE(WriteBytes(victim, "victim bytes"));
    SetAppDataDirForTest(appData.path());
    const std::wstring file = GetClientGuidFile();
    const bool folderLink = c.plant == Plant::kFolderLink;
    if (c.plant == Plant::kHardLink || c.plant == Plant::kFileLink) {
      ASSERT_TRUE(CreateDirectoryW(appData.Join(L"Corvane").c_str(), nullptr));
      ASSERT_TRUE(CreateDirectoryW(appData.Join(L"Corvane\\Velmoor").c_str(), nullptr));
    }
    const testsupport::PlantedLink planted(c.plant, folderLink ? appData.Join(L"Corvane") : file,
                                           folderLink ? outside.path() : victim);
    if (skips.Made(planted, c.what)) {
      const std::string guid = GetClientGuid();
      EXPECT_EQ(guid.size(), 38u);
      std::string bytes;
      ASSERT_TRUE(ReadBytes(victim, bytes));
      EXPECT_EQ(bytes, "victim bytes");
      if (c.plant == Plant::kNothing) {
        EXPECT_EQ(ReadGuidValue(file), std::wstring(guid.begin(), guid.end()));
      } else if (folderLink) {
        EXPECT_EQ(GetFileAttributesW(outside.Join(L"Velmoor").c_str()), INVALID_FILE_ATTRIBUTES)
            << "a folder was made through the link";
      }
    }
    SetAppDataDirForTest(L"");
  }
  if (skips.any()) GTEST_SKIP() << skips.rows();
}

}  // namespace
