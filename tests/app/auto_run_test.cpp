// Values of the Run key as Windows reads them back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/auto_run.h"
#include "common/scoped_key.h"

namespace {

constexpr wchar_t kValueName[] = L"QuillrunAutoRunTest";

struct StoredValue {
  bool found = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

StoredValue ReadStored(const wchar_t* name) {
  StoredValue stored;
  ScopedKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_READ | KEY_WOW64_64KEY, key.out()) !=
      ERROR_SUCCESS)
    return stored;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &stored.type, nullptr, &size) != ERROR_SUCCESS)
    return stored;
  stored.bytes.resize(size);
  stored.found =
      RegQueryValueExW(key.get(), name, nullptr, &stored.type, stored.bytes.data(), &size) == ERROR_SUCCESS;
  stored.bytes.resize(size);
  return stored;
}

// The stored size counts the terminating NUL, so a reader that takes the
// size for the string's end finds a terminated string.
TEST(AutoRunValueTest, StoredWithItsTerminatingNul) {
  const std::wstring cases[] = {L"C:\\Games\\Morvessa\\client_launcher.exe ",
                                L"\"Z:\\游戏 目录\\Quillrun.exe\"", L""};
  for (const std::wstring& data : cases) {
    ASSERT_TRUE(WriteRegKeyForAtRun(kValueName, data.c_str(), false));
    const StoredValue stored = ReadStored(kValueName);
    ASSERT_TRUE(stored.found);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), stored.type);
    std::wstring expected = data;
    expected.push_back(L'\0');
    ASSERT_EQ(expected.size() * sizeof(wchar_t), stored.bytes.size()) << data;
    EXPECT_EQ(expected, std::wstring(reinterpret_cast<const wchar_t*>(stored.bytes.data()), expected.size()));
  }
  EXPECT_TRUE(WriteRegKeyForAtRun(kValueName, L"", true));
  EXPECT_FALSE(ReadStored(kValueName).found);
  EXPECT_FALSE(WriteRegKeyForAtRun(kValueName, nullptr, false));
}

}  // namespace
