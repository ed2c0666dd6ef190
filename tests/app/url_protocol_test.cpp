// The launcher's URL protocol: names, the ".reg" text a person may read,
// and the keys read back from the registry.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "app/url_protocol.h"
#include "common/config_file.h"
#include "common/format.h"
#include "common/logger.h"
#include "common/scoped_key.h"
#include "attribution_test_support.h"
#include "tests/support/test_support.h"

using testsupport::ScratchDir;

namespace {

// A scratch key under HKEY_CURRENT_USER standing in for "Software\Classes".
class ScratchKey {
 public:
  // The process id in the path keeps test processes running side by side on separate keys, and
  // nothing here touches the real Software\Classes.
  ScratchKey() {
    m_path = StringPrintfW(L"Software\\QuillrunTest\\%lu", GetCurrentProcessId());
    RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, m_key.out(),
                    nullptr);
  }
  // The handle is closed first, then the whole subtree is deleted, including every key the code
  // under test created beneath it.
  ~ScratchKey() {
    m_key.reset();
    SHDeleteKeyW(HKEY_CURRENT_USER, m_path.c_str());
  }
  HKEY get() const { return m_key.get(); }

 private:
  std::wstring m_path;
  ScopedKey m_key;
};

// The value's text, or "<missing>".
std::wstring ReadString(HKEY root, const std::wstring& subKey, const wchar_t* name) {
  wchar_t data[1024] = {};
  // One wchar_t is left out of the size, so a value stored without its terminator still ends in
  // one of the zeroed characters: 1024 characters give 2048 bytes, 2046 of them passed.
  DWORD bytes = sizeof(data) - sizeof(wchar_t);
  DWORD type = 0;
  ScopedKey key;
  // A missing key, a missing value, a failed read and a non-string type all give "<missing>",
  // which no expected value in these tests equals.
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS ||
      RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return L"<missing>";
  }
  return data;
}

DWORD CountSubKeysAndValues(HKEY key) {
  DWORD subKeys = 0, values = 0;
  // The result of the query is not checked; both counts start at 0, so a failed query reads as an
  // empty key.
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                   nullptr, nullptr);
  return subKeys + values;
}

}  // namespace

TEST(UrlProtocol, NamesComeFromTheExecutableName) {
  const UrlProtocolNames names = GetUrlProtocolNames(L"D:\\Games\\Morvessa\\Launcher-Main.exe");
  EXPECT_EQ(names.appName, L"Launcher-Main");
  EXPECT_EQ(names.protocol, L"LauncherMain");
  // Only the letters and digits of the file name survive in the protocol name: the Chinese
  // characters, the space, the underscore and the dot all drop out, leaving "2x".
  EXPECT_EQ(GetUrlProtocolNames(L"C:\\游戏\\启动 器_2.x.exe").protocol, L"2x");
}

TEST(UrlProtocol, RegFileTextAndItsBytesOnDisk) {
  const std::wstring text = MakeUrlProtocolRegText(L"D:\\Games\\Morvessa\\Launcher-Main.exe");
  // Lines inside one key end in a lone \r, each key ends in \r\n, the last line has no ending, and
  // every backslash and quote of the path is doubled or escaped in the values.
  const std::wstring expected =
      L"Windows Registry Editor Version 5.00\r\n"
      L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\LauncherMain]\r"
      L"@=\"Launcher-MainProtocol\"\r"
      L"\"URL Protocol\" = \"\"\r\n"
      L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\LauncherMain\\DefaultIcon]\r"
      L"@=\"D:\\\\Games\\\\Morvessa\\\\Launcher-Main.exe\"\r\n"
      L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\LauncherMain\\Shell]\r\n"
      L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\LauncherMain\\Shell\\Open]\r\n"
      L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\LauncherMain\\Shell\\Open\\Command]\r"
      L"@=\"\\\"D:\\\\Games\\\\Morvessa\\\\Launcher-Main.exe\\\" \\\"%1\\\"\"";
  EXPECT_EQ(text, expected);

  // Each \n gets a \r in front, even right after an existing \r, while a lone \r stays as it is;
  // the two-byte mark and 8 UTF-16 units make 2 + 16 = 18 bytes, and the length is passed because
  // the literal holds zero bytes.
  const std::string bytes = EncodeUtf16TextFile(L"a\r\nb\rc\u6e38");
  EXPECT_EQ(bytes, std::string("\xFF\xFE"
                               "a\0\r\0\r\0\n\0b\0\r\0c\0\x38\x6e",
                               18));
}

TEST(UrlProtocol, KeysReadBackForAPathWithSpacesAndChineseCharacters) {
  ScratchKey classes;
  ASSERT_NE(classes.get(), nullptr);
  const std::wstring exe = L"C:\\Program Files\\莫维萨 游戏\\Launcher-Main.exe";
  // The scratch key stands in for Software\Classes, so every path read back below is relative to
  // it.
  ASSERT_TRUE(WriteUrlProtocolKeys(classes.get(), exe, TestLogger()));
  EXPECT_EQ(ReadString(classes.get(), L"LauncherMain", nullptr), L"Launcher-MainProtocol");
  EXPECT_EQ(ReadString(classes.get(), L"LauncherMain", L"URL Protocol"), L"");
  EXPECT_EQ(ReadString(classes.get(), L"LauncherMain\\DefaultIcon", nullptr), exe);
  EXPECT_EQ(ReadString(classes.get(), L"LauncherMain\\Shell\\Open\\Command", nullptr),
            L"\"" + exe + L"\" \"%1\"");
  ScopedKey open;
  // Shell\Open has no value of its own, so opening it is the only check that it exists.
  EXPECT_EQ(RegOpenKeyExW(classes.get(), L"LauncherMain\\Shell\\Open", 0, KEY_READ, open.out()),
            ERROR_SUCCESS);

  // Writing again (a second download) keeps the same result.
  ASSERT_TRUE(WriteUrlProtocolKeys(classes.get(), exe, TestLogger()));
  EXPECT_EQ(ReadString(classes.get(), L"LauncherMain\\DefaultIcon", nullptr), exe);
}

TEST(UrlProtocol, ANameWithoutLettersOrDigitsWritesNothing) {
  ScratchKey classes;
  ASSERT_NE(classes.get(), nullptr);
  LogCapture log;
  // "-_-" keeps no letter or digit, so no protocol name results: the call fails, logs, and leaves
  // the scratch key with no subkey and no value.
  EXPECT_FALSE(WriteUrlProtocolKeys(classes.get(), L"C:\\x\\-_-.exe", TestLogger()));
  EXPECT_EQ(CountSubKeysAndValues(classes.get()), 0u);
  EXPECT_TRUE(log.Contains(L"no protocol name"));
}

TEST(UrlProtocol, WritesTheKeysForTheUserAndTheFileInAppData) {
  ScratchDir dir;
  // The .reg file is written into the folder named by the appdata variable, pointed here at a
  // scratch folder.
  ScopedEnv appData(L"appdata", dir.path().c_str());
  // This protocol name writes a real key under HKEY_CURRENT_USER, so the process id keeps it apart
  // from other runs.
  const std::wstring protocol = StringPrintfW(L"QuillrunTestLauncher%lu", GetCurrentProcessId());
  const std::wstring exe = L"D:\\Games\\" + protocol + L".exe";

  EXPECT_TRUE(RegisterUrlProtocol(exe, TestLogger()));

  const std::wstring classesKey = L"Software\\Classes\\" + protocol;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, classesKey + L"\\Shell\\Open\\Command", nullptr),
            L"\"" + exe + L"\" \"%1\"");
  // The real key is removed before the assertion below, which would otherwise return early and
  // leave it behind.
  SHDeleteKeyW(HKEY_CURRENT_USER, classesKey.c_str());
  std::string bytes;
  ASSERT_TRUE(ReadConfigFileText(dir.Join(protocol + L".reg"), false, bytes));
  // The file must hold exactly the encoded .reg text for this executable path.
  EXPECT_EQ(bytes, EncodeUtf16TextFile(MakeUrlProtocolRegText(exe)));
}
