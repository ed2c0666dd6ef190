// Values of the Run key as Windows reads them back.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/auto_run.h"
#include "common/path_util.h"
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

// What Windows runs at logon: the stored command split as a command line.
std::vector<std::wstring> StoredArguments(const wchar_t* name) {
  const StoredValue stored = ReadStored(name);
  std::vector<std::wstring> arguments;
  if (!stored.found) return arguments;
  const std::wstring command(reinterpret_cast<const wchar_t*>(stored.bytes.data()));
  arguments.push_back(command.substr(0, 1));  // the first character: a quote
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(command.c_str(), &count);
  for (int i = 0; split && i < count; ++i) arguments.push_back(split[i]);
  LocalFree(split);
  return arguments;
}

// A folder with blanks must not be read as a shorter program path
// ("D:\My.exe" first): the path is quoted, and the value splits back into
// the program and its parameter.
TEST(AutoRunValueTest, TheProgramPathIsQuoted) {
  const struct {
    const wchar_t* path;
    const wchar_t* parameter;
    bool keepBlank;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L"D:\\My Games\\Morvessa\\client_launcher.exe",
       L"-autorun",
       true,
       {L"\"", L"D:\\My Games\\Morvessa\\client_launcher.exe", L"-autorun"}},
      {L"D:\\My Games\\client_launcher.exe", L"", true, {L"\"", L"D:\\My Games\\client_launcher.exe"}},
      {L"Z:\\游戏 目录\\Quillrun.exe", L"", false, {L"\"", L"Z:\\游戏 目录\\Quillrun.exe"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteRegKeyForAtRun(kValueName, RunCommand(c.path, c.parameter, c.keepBlank).c_str(), false));
    EXPECT_EQ(StoredArguments(kValueName), c.expected) << c.path;
  }
  EXPECT_TRUE(WriteRegKeyForAtRun(kValueName, L"", true));

  ASSERT_TRUE(SetAutoRun(false));
  const std::vector<std::wstring> own = {L"\"", GetExePath()};
  EXPECT_EQ(StoredArguments(kOwnRunValueName), own);
  EXPECT_TRUE(SetAutoRun(true));
}

}  // namespace
