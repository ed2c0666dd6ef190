// Small pieces of the application core: the autorun values, the game id
// setting, the Windows version class and the install check's registry read.
#include <gtest/gtest.h>

#include <string>

#include "app/auto_run.h"
#include "app/game_id.h"
#include "app/mini_manager.h"
#include "app/windows_version.h"
#include "bus/comm_center.h"
#include "common/path_util.h"
#include "tests/app/mini_manager_test_access.h"
#include "ui/program_windows_factory.h"

namespace {

// Opens the Run key named by kRunKeyPath under the current user's hive and reads one value into a
// zeroed buffer. It returns true only when the query succeeds and the value is REG_SZ. Once the
// key opens, out is assigned from the buffer even if the query fails, so callers must check the
// return value and not out.
bool ReadRunValue(const wchar_t* name, std::wstring& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  wchar_t data[1024] = {};
  // One wchar_t is held back from the size given to the query, so 2046 of the 2048 bytes can be
  // filled and the last element stays the zero terminator, even for a value stored without its own
  // NUL.
  DWORD bytes = sizeof(data) - sizeof(wchar_t);
  DWORD type = 0;
  bool found =
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  out = data;
  return found && type == REG_SZ;
}

// The third argument of WriteRegKeyForAtRun picks the operation: false writes the data, and true
// deletes the value.
TEST(AutoRun, ValueIsWrittenReadBackAndRemoved) {
  const wchar_t* name = L"QuillrunCoreTest";
  ASSERT_TRUE(WriteRegKeyForAtRun(name, L"C:\\Games\\launcher.exe -silent", false));
  std::wstring data;
  ASSERT_TRUE(ReadRunValue(name, data));
  EXPECT_EQ(data, L"C:\\Games\\launcher.exe -silent");

  EXPECT_TRUE(WriteRegKeyForAtRun(name, L"", true));
  EXPECT_FALSE(ReadRunValue(name, data));
  // Deleting a value that no longer exists must report false rather than succeed silently.
  EXPECT_FALSE(WriteRegKeyForAtRun(name, L"", true)) << "nothing left to delete";
  // A null data pointer on a write is refused, and the following read confirms that nothing was
  // created.
  EXPECT_FALSE(WriteRegKeyForAtRun(name, nullptr, false)) << "null data";
  EXPECT_FALSE(ReadRunValue(name, data));
}

// SetAutoRun uses the same inverted flag: false registers the program and true removes the
// registration. The stored text is the executable path in double quotes, so a path containing
// spaces still reads as one command.
TEST(AutoRun, OwnValueHoldsTheExecutablePath) {
  ASSERT_TRUE(SetAutoRun(false));
  std::wstring data;
  ASSERT_TRUE(ReadRunValue(kOwnRunValueName, data));
  EXPECT_EQ(data, L"\"" + std::wstring(GetExePath()) + L"\"");
  EXPECT_TRUE(SetAutoRun(true));
  EXPECT_FALSE(ReadRunValue(kOwnRunValueName, data));
}

// Leading spaces are skipped and the first non-digit ends the number. "-1" wraps to UINT64_MAX.
// The parse fails only when no digit is read or the value exceeds 64 bits: 18446744073709551616 is
// UINT64_MAX + 1.
TEST(GameId, SettingTextsReadAsNumbers) {
  struct Case {
    const wchar_t* text;
    bool valid;
    uint64_t id;
  };
  const Case cases[] = {
      {L"2001446", true, 2001446},
      {L"  42", true, 42},
      {L"-1", true, UINT64_MAX},
      {L"55555abc", true, 55555},
      {L"18446744073709551615", true, UINT64_MAX},
      {L"abc", false, 0},
      {L"", false, 0},
      {L"18446744073709551616", false, 0},
      {L"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // The 7 is a sentinel that no case expects back, so a parse that leaves id untouched is
    // caught; on failure id must become 0.
    uint64_t id = 7;
    EXPECT_EQ(ParseGameId(c.text, id), c.valid) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
}

// A GameID setting that fails to parse still lets the game-information request be answered, with
// game_id 0. branch_id stays 1, and the wide promote id comes back as narrow text.
TEST(GameId, GameInformationServiceGoesOnWithABrokenSetting) {
  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  for (const auto& c : {std::make_pair(L"2001446", uint64_t{2001446}), std::make_pair(L"abc", uint64_t{0}),
                        std::make_pair(L"18446744073709551616", uint64_t{0})}) {
    // TestAccess writes the manager's private settings directly, and each loop pass overwrites
    // them before the request is made.
    TestAccess(*manager).game_id() = c.first;
    TestAccess(*manager).promote_id() = L"X7Q2";
    auto info = std::make_shared<i_service_get_mini_game_info>();
    invoke_service(info);
    EXPECT_EQ(info->game_id, c.second) << c.first;
    EXPECT_EQ(info->branch_id, 1);
    EXPECT_EQ(info->promote_id, "X7Q2");
  }
}

// Only platform 2 yields a non-zero class: 5.1 and 5.2 give 1, and 6.0 and 6.1 give 2. Version
// 5.0, version 6.2 and later, and anything on platform 1 give 0.
TEST(WindowsVersion, ClassesByVersion) {
  struct Case {
    unsigned long platform, major, minor;
    int expected;
  };
  const Case cases[] = {
      {2, 5, 0, 0}, {2, 5, 1, 1}, {2, 5, 2, 1},  {2, 6, 0, 2}, {2, 6, 1, 2},
      {2, 6, 2, 0}, {2, 6, 3, 0}, {2, 10, 0, 0}, {1, 5, 1, 0}, {1, 6, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowsVersionClass(c.platform, c.major, c.minor), c.expected)
        << c.platform << " " << c.major << "." << c.minor;
  // The running system's class can only be range-checked, because it depends on the machine.
  int own = GetWindowsVersionClass();
  EXPECT_TRUE(own >= 0 && own <= 2);
}

class InstallCheckTest : public ::testing::Test {
 protected:
  // The child key is deleted first, because RegDeleteKeyW cannot remove a key that still has
  // subkeys.
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, L"SOFTWARE\\Quillrunloader\\Drogame");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"SOFTWARE\\Quillrunloader");
  }
  // Creates the test key or opens it if it exists, with full access. The caller closes the handle,
  // and a failed create returns null.
  HKEY CreateKey() {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Quillrunloader\\Drogame", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    return key;
  }
};

// With base\game as the install path, the check looks for the folder base\Vorn, one level above
// the install folder.
TEST_F(InstallCheckTest, FindsAnInstallationWithBothValuesAndTheCheckFile) {
  // The check file "..\Vorn" lies beside the install folder's parent.
  std::wstring base = PathJoin(GetExeDir(), L"install_check");
  // Creation errors are not checked, so folders left over from an earlier run do no harm; only
  // their existence matters.
  CreateDirectoryW(base.c_str(), nullptr);
  std::wstring install = PathJoin(base, L"game");
  CreateDirectoryW(install.c_str(), nullptr);
  CreateDirectoryW(PathJoin(base, L"Vorn").c_str(), nullptr);

  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  HKEY key = CreateKey();
  // The size includes the terminator: (size + 1) * 2 bytes.
  RegSetValueExW(key, L"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                 static_cast<DWORD>((install.size() + 1) * sizeof(wchar_t)));
  // InstallPath alone is not enough, so the setup value is written only after this failure has
  // been observed.
  EXPECT_FALSE(manager->CheckInstall()) << "the setup value is missing";
  // 4 bytes hold L"x" and its UTF-16 NUL.
  RegSetValueExW(key, L"setup", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
  RegCloseKey(key);
  EXPECT_TRUE(manager->CheckInstall());
  EXPECT_EQ(TestAccess(*manager).install_path(), install);
  EXPECT_TRUE(TestAccess(*manager).is_installed());
}

TEST_F(InstallCheckTest, FullBufferWithoutTerminatorStillReadsAsText) {
  // A value stored without its NUL, as long as the buffer allows.
  std::wstring path = L"C:\\" + std::wstring(256, L'a');
  HKEY key = CreateKey();
  RegSetValueExW(key, L"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size() * sizeof(wchar_t)));
  RegSetValueExW(key, L"setup", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
  RegCloseKey(key);
  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  // The check is expected to fail here, yet install_path must still hold all 259 units read from
  // the value. The reader therefore ends the text itself instead of relying on a stored
  // terminator.
  EXPECT_FALSE(manager->CheckInstall());
  EXPECT_EQ(TestAccess(*manager).install_path(), path);
}

}  // namespace
