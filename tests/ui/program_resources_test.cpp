// Quillrun.exe's own resources: the tray menu, the manifest, the icon and
// the version the reporter reads; and the window icon file beside it.
#include <gtest/gtest.h>

#include <string>

#include "report/module_version.h"
#include "tests/duilib/test_support.h"
#include "lib_src/duilib/UILanguage.h"
#include "ui/main_window.h"
#include "ui/my_tray_icon.h"

namespace {

// The program's folder is two levels up from the test folder, in entry; the trailing backslash
// lets file names be appended directly.
std::wstring ProgramDir() { return uikit_test::TestDir() + L"..\\..\\entry\\"; }

class ProgramResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded as a data file, so resources can be read without running any of the program's code; a
    // failed load fails SetUp, and the test body then does not run.
    m_module = ::LoadLibraryExW((ProgramDir() + L"Quillrun.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, m_module);
  }
  void TearDown() override { ::FreeLibrary(m_module); }
  // Returns a resource's raw bytes, or an empty string when no resource of that type and name
  // exists; the length comes from SizeofResource, so the bytes need not end in a zero.
  std::string Resource(LPCWSTR type, LPCWSTR name) {
    HRSRC found = ::FindResourceW(m_module, name, type);
    if (!found) return "";
    HGLOBAL loaded = ::LoadResource(m_module, found);
    return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(m_module, found));
  }
  HMODULE m_module = nullptr;
};

// The tray menu's first popup holds exactly two items, open then exit, each with its command ID
// and its built-in text.
TEST_F(ProgramResourcesTest, TrayMenuOpensThenExits) {
  HMENU menu = ::LoadMenuW(m_module, MAKEINTRESOURCEW(kTrayMenuResourceId));
  ASSERT_NE(nullptr, menu);
  HMENU popup = ::GetSubMenu(menu, 0);
  ASSERT_NE(nullptr, popup);
  ASSERT_EQ(2, ::GetMenuItemCount(popup));
  const struct {
    UINT id;
    const wchar_t* text;
  } items[] = {{kTrayCommandOpen, L"打开"}, {kTrayCommandExit, L"退出"}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(items[i].id, ::GetMenuItemID(popup, i));
    wchar_t text[32] = {};
    ::GetMenuStringW(popup, i, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(items[i].text, text);
  }
  ::DestroyMenu(menu);
}

// After a language table is loaded, SetTrayMenuTexts replaces each item's text by its language
// entry while keeping the item's position and command ID; Clear at the end keeps this table out of
// later tests.
TEST_F(ProgramResourcesTest, TrayMenuItemsSpeakTheUiLanguage) {
  ASSERT_TRUE(DuiLib::CLanguageTable::LoadXml(
      "<Language><Text id=\"TXT_TRAY_OPEN\" value=\"Ouvrir\"/><Text id=\"TXT_TRAY_EXIT\" value=\"Quitter\"/>"
      "</Language>"));
  HMENU menu = ::LoadMenuW(m_module, MAKEINTRESOURCEW(kTrayMenuResourceId));
  ASSERT_NE(nullptr, menu);
  HMENU popup = ::GetSubMenu(menu, 0);
  ASSERT_NE(nullptr, popup);
  SetTrayMenuTexts(popup);
  const struct {
    UINT id;
    const wchar_t* text;
  } items[] = {{kTrayCommandOpen, L"Ouvrir"}, {kTrayCommandExit, L"Quitter"}};
  ASSERT_EQ(2, ::GetMenuItemCount(popup));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(items[i].id, ::GetMenuItemID(popup, i)) << "order and commands kept";
    wchar_t text[32] = {};
    ::GetMenuStringW(popup, i, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(items[i].text, text);
  }
  ::DestroyMenu(menu);
  DuiLib::CLanguageTable::Clear();
}

// GDI+ for XP, whose system folder has none.
TEST_F(ProgramResourcesTest, ManifestAsksForAdministratorCommonControls6AndGdiPlus) {
  // Type 24 is the manifest resource type and 1 the ID of an executable's own manifest; each
  // fragment is looked for in the raw text, so attribute order and spacing elsewhere don't matter.
  const std::string manifest = Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  for (const char* part :
       {"level=\"requireAdministrator\"", "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"",
        "name=\"Microsoft.Windows.GdiPlus\" version=\"1.0.0.0\"", "<dpiAware",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
    EXPECT_NE(std::string::npos, manifest.find(part)) << part;
  }
}

// The version is read from the file on disk through the same function the reporter uses, and must
// be 1.0.0.1.
TEST_F(ProgramResourcesTest, IconAndVersion) {
  EXPECT_NE(nullptr, ::FindResourceW(m_module, MAKEINTRESOURCEW(1), RT_GROUP_ICON));
  uint16_t major = 0, minor = 0, build = 0, revision = 0;
  ASSERT_TRUE(
      GetModuleFileVersion((ProgramDir() + L"Quillrun.exe").c_str(), &major, &minor, &build, &revision));
  EXPECT_EQ(1, major);
  EXPECT_EQ(0, minor);
  EXPECT_EQ(0, build);
  EXPECT_EQ(1, revision);
}

// Each size is loaded from the file and its colour bitmap must be that wide; GetIconInfo hands
// back bitmaps the caller must delete, hence the two DeleteObject calls.
TEST(ProgramFilesTest, IconFileHoldsTheWindowAndTraySizes) {
  const std::wstring icon = ProgramDir() + L"icon.ico";
  for (int size : {48, 32}) {
    HICON handle =
        static_cast<HICON>(::LoadImageW(nullptr, icon.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
    ASSERT_NE(nullptr, handle) << size;
    ICONINFO info = {};
    ASSERT_TRUE(::GetIconInfo(handle, &info));
    BITMAP bitmap = {};
    ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(size, bitmap.bmWidth);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(handle);
  }
  // The resource archive must also sit beside the executable.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((ProgramDir() + L"res.zip").c_str()));
}

}  // namespace
