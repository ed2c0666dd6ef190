// The client GUID file: a value already there is used as it stands.
#include "report/client_guid.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/report/guid_file.h"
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

}  // namespace
