// Every view of the main window drawn in zh_CN and en_US from the program's
// own res.zip: a few controls and pixels show that the view is the right
// one, and each drawing is kept as a PNG in "screenshots" beside the test.
// Also: every language file holds every key the program asks for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ui_language.h"
#include "lib_src/duilib/UIRender.h"
#include "tests/ui/main_window_test_support.h"
#include "tests/duilib/test_support.h"
#include "tools/skin_render/png_writer.h"
#include "tools/skin_render/skin_renderer.h"
#include "ui/language_keys.h"

namespace {

using main_window_test::CreatedWindow;

constexpr DWORD kBrandBlue = 0x2B6CE8;
constexpr DWORD kWhite = 0xFFFFFF;

// The window's tree drawn off screen, as its paint would show it.
class Drawing {
 public:
  explicit Drawing(DuiLib::CPaintManagerUI& pm) : m_memory(m_screen.Get()) {
    const SIZE size = pm.GetInitSize();
    m_width = size.cx;
    m_height = size.cy;
    m_bitmap = DuiLib::CreateDib32(m_screen.Get(), m_width, m_height, &m_bits);
    DuiLib::ScopedSelect select(m_memory.Get(), m_bitmap.Get());
    pm.RenderTo(m_memory.Get(), RECT{0, 0, m_width, m_height});
    ::GdiFlush();
  }
  DWORD Pixel(int x, int y) const { return static_cast<const DWORD*>(m_bits)[y * m_width + x] & 0x00FFFFFF; }
  bool Save(const std::wstring& path) const {
    std::wstring error;
    return skin_render::WritePng(path, m_width, m_height, m_bits, &error);
  }
  int width() const { return m_width; }

 private:
  DuiLib::ScopedScreenDC m_screen;
  DuiLib::ScopedMemoryDC m_memory;
  DuiLib::ScopedBitmap m_bitmap;
  void* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
};

DWORD Centre(const Drawing& d, DuiLib::CControlUI* c) {
  const RECT rc = c->GetPos();
  return d.Pixel((rc.left + rc.right) / 2, rc.top + 3);
}

int Brightness(DWORD rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF); }

// The controller's calls that lead to each view.
void FolderView(MainWindow& m) {
  m.SetInstallPathText(L"D:\\Morvessa");
  m.ShowDiskState(true);
  m.ShowErrorInfo(false,
                  FormatLanguageText(L"TXT_GAME_INSTALL_SIZE", FormatSize(32.5 * 1073741824.0).c_str()));
  m.UpdateDiskUsage(476.9, 201.3, 32.5);
}

void DownloadingView(MainWindow& m) {
  m.ShowInstallPathLayout(false);
  m.ShowBottomLayout(false);
  m.ShowSettingButton(false);
  m.ShowStartGameBtn(false, true);
  m.ShowInstallingLayout();
  m.GetPaintManager().UpdateLayout();  // the window paints before progress arrives
  m.ShowStopButton(true);
  m.SetInfoText(GetLanguageText(L"TIPS_DOWNLOADING"));
  m.SetPauseResumeButtons(true, true);
  m.ShowSpeedLayout(true, false);
  m.SetPercentText(L"45");
  m.SetSpeedText(2560);
  m.SetProgress(45);
  m.SetTimeLeft(3661);
  m.UpdateDownloadSize(45.0 * 1073741824.0 / 100 * 32.5, 32.5 * 1073741824.0);
}

void PausedView(MainWindow& m) {
  DownloadingView(m);
  m.SetPauseResumeButtons(true, false);
  m.ShowSpeedLayout(false, false);
  m.GetTimeLeftControl()->SetVisible(false);
  m.SetInfoText(GetLanguageText(L"TXT_DOWNLOAD_PAUSED"));
}

void FailedView(MainWindow& m) {
  DownloadingView(m);
  m.ShowInstallFailText(L"下载引擎错误 7200003 / download engine error 7200003");
  m.ShowInstallFailLayout();
}

void InstallingView(MainWindow& m) {
  DownloadingView(m);
  m.GetTimeLeftControl()->SetVisible(false);
  m.SetPauseResumeButtons(false, true);
  m.ShowSpeedLayout(false, true);
  m.ShowStopButton(false);
  m.SetInfoText(GetLanguageText(L"TIPS_INSTALLING"));
  m.SetPercentText(L"100");
  m.SetProgress(100);
}

void CompletedView(MainWindow& m) {
  InstallingView(m);
  m.HideInstallingLayout();
  m.ShowStartGameBtn(true, true);
  m.ShowSettingButton(false);
  m.ShowBottomLayout(false);
  m.ShowExitInstallationTips(false);
}

void ExitView(MainWindow& m) {
  DownloadingView(m);
  m.ShowExitInstallationTips(true);
}

void SpeedDialogView(MainWindow& m) {
  DownloadingView(m);
  DuiLib::CControlUI* dialog = m.GetPaintManager().FindControl(L"SetSpeedDlgCtn");
  dialog->SetVisible(true);
  m.ShowMask(true);
}

void OverwriteView(MainWindow& m) {
  FolderView(m);
  m.ShowOverwriteTips(true);
}

struct View {
  const char* name;
  std::function<void(MainWindow&)> show;
  std::function<void(CreatedWindow&, const Drawing&)> check;
};

const View kViews[] = {
    {"folder", FolderView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_TRUE(w.Visible(L"InstallPathLayout"));
       EXPECT_FALSE(w.Visible(L"InstallingLayout"));
       EXPECT_TRUE(uikit_test::Near(kBrandBlue, Centre(d, w.Find(L"btn_install")), 8));
       EXPECT_EQ(FormatLanguageText(L"TXT_GAME_INSTALL_SIZE", L"32.50 GB"), w.Text(L"TextPkgSizeInfo"));
     }},
    {"agreement",
     [](MainWindow& m) {
       FolderView(m);
       m.ShowAgreementError(true);
     },
     [](CreatedWindow& w, const Drawing&) {
       EXPECT_TRUE(w.Visible(L"TextUserProError"));
       EXPECT_TRUE(w.Visible(L"BottomLayout"));
     }},
    {"downloading", DownloadingView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_EQ(L"45%", w.Text(L"TextUIPercent"));
       EXPECT_EQ(GetLanguageText(L"TIPS_DOWNLOADING"), w.Text(L"TextUIInfo"));
       EXPECT_EQ(L"2.50 MB/s", w.Text(L"TextUISpeed"));
       const RECT bar = w.Find(L"ProgressUI1")->GetPos();
       const int y = (bar.top + bar.bottom) / 2;
       const int width = bar.right - bar.left;
       EXPECT_TRUE(uikit_test::Near(kBrandBlue, d.Pixel(bar.left + width * 30 / 100, y), 8));
       EXPECT_FALSE(uikit_test::Near(kBrandBlue, d.Pixel(bar.left + width * 70 / 100, y), 40));
       EXPECT_TRUE(w.Visible(L"ButtonUIDLPause"));
     }},
    {"paused", PausedView,
     [](CreatedWindow& w, const Drawing&) {
       EXPECT_TRUE(w.Visible(L"ButtonUIDLStart"));
       EXPECT_FALSE(w.Visible(L"ButtonUIDLPause"));
       EXPECT_FALSE(w.Visible(L"TextUILeft"));
       EXPECT_EQ(GetLanguageText(L"TXT_DOWNLOAD_PAUSED"), w.Text(L"TextUIInfo"));
     }},
    {"failed", FailedView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_TRUE(w.Visible(L"InstallFailLayout"));
       EXPECT_FALSE(w.Visible(L"InstallingLayout"));
       EXPECT_TRUE(uikit_test::Near(kBrandBlue, Centre(d, w.Find(L"ButtonRestart")), 8));
     }},
    {"installing", InstallingView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_EQ(L"100%", w.Text(L"TextUIPercent"));
       EXPECT_FALSE(w.Visible(L"btn_stop"));
       EXPECT_FALSE(w.Visible(L"ButtonUIDLPause"));
       const RECT bar = w.Find(L"ProgressUI1")->GetPos();
       EXPECT_TRUE(uikit_test::Near(kBrandBlue, d.Pixel(bar.right - 20, (bar.top + bar.bottom) / 2), 8));
     }},
    {"completed", CompletedView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_TRUE(w.Visible(L"InstallCompleteLayout"));
       EXPECT_FALSE(w.Visible(L"InstallingLayout"));
       EXPECT_TRUE(uikit_test::Near(kBrandBlue, Centre(d, w.Find(L"btn_start_game")), 8));
     }},
    {"exit_confirmation", ExitView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_TRUE(w.Visible(L"wnd_mask"));
       EXPECT_EQ(GetLanguageText(L"TIPS_CLOSE_DOWNLOAD"), w.Text(L"txt_cancel_tips"));
       // The mask darkens the window; the dialog above it stays white.
       EXPECT_LT(Brightness(d.Pixel(20, 400)), Brightness(0xF4F6FA) * 2 / 3);
       const RECT dialog = w.Find(L"ExitInstallContainer")->GetPos();
       EXPECT_TRUE(uikit_test::Near(kWhite, d.Pixel(dialog.left + 10, dialog.bottom - 10), 4));
     }},
    {"speed_dialog", SpeedDialogView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_TRUE(w.Visible(L"SetSpeedDlgCtn"));
       EXPECT_TRUE(w.Visible(L"wnd_mask"));
       EXPECT_LT(Brightness(d.Pixel(20, 400)), Brightness(0xF4F6FA) * 2 / 3);
       EXPECT_TRUE(uikit_test::Near(kBrandBlue, Centre(d, w.Find(L"SSDlgOK")), 8));
     }},
    {"overwrite", OverwriteView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_TRUE(w.Visible(L"page_overwrite_tips"));
       EXPECT_NE(std::wstring::npos, w.Text(L"txt_overwrite_content").find(L"Morvessa"));
       EXPECT_TRUE(uikit_test::Near(kBrandBlue, Centre(d, w.Find(L"btn_exit_confirm")), 8));
       // The page covers the folder view.
       const RECT browse = w.Find(L"ButtonBrowse")->GetPos();
       EXPECT_TRUE(uikit_test::Near(0xF4F6FA, d.Pixel(browse.left + 5, browse.top + 5), 4));
     }},
};

class MainWindowViewsTest : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    MainWindow::ResetMaskOverlayCountForTest();
    main_window_test::UseProgramSkin();
    ASSERT_TRUE(main_window_test::LoadLanguage(GetParam()));
    ::CreateDirectoryW((uikit_test::TestDir() + L"screenshots").c_str(), nullptr);
  }
  void TearDown() override { DuiLib::CLanguageTable::Clear(); }
};

TEST_P(MainWindowViewsTest, EachViewDrawsAsItself) {
  for (const View& view : kViews) {
    SCOPED_TRACE(view.name);
    MainWindow::ResetMaskOverlayCountForTest();
    CreatedWindow w;
    // Without a controller the window hides the agreement tick; show the
    // row as a configured run would.
    w.Find(L"CheckReadTx")->SetVisible(true);
    view.show(w.window());
    w.pm().UpdateLayout();
    Drawing drawing(w.pm());
    const std::string name = view.name;
    const std::wstring file = uikit_test::TestDir() + L"screenshots\\main_" +
                              std::wstring(name.begin(), name.end()) + L"_" + GetParam() + L".png";
    EXPECT_TRUE(drawing.Save(file));
    EXPECT_EQ(462, drawing.width());
    view.check(w, drawing);
  }
}

TEST_P(MainWindowViewsTest, TheSkinFontHasChineseGlyphs) {
  CreatedWindow w;
  DuiLib::ScopedScreenDC screen;
  const int saved = ::SaveDC(screen.Get());
  ::SelectObject(screen.Get(), w.pm().GetFont(-1));
  WORD glyphs[3] = {};
  ASSERT_EQ(3u, ::GetGlyphIndicesW(screen.Get(), L"下载器", 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS));
  ::RestoreDC(screen.Get(), saved);
  for (WORD glyph : glyphs) EXPECT_NE(0xFFFF, glyph);
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowViewsTest, ::testing::Values(L"zh_CN", L"en_US"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           return std::wstring(info.param) == L"zh_CN" ? "zh_CN" : "en_US";
                         });

TEST(LanguageFilesTest, EveryFileHoldsEveryKeyWithItsConversion) {
  main_window_test::UseProgramSkin();
  std::wstring codes = kDefaultSupportedLanguages;
  size_t start = 0;
  int files = 0;
  while (start <= codes.size()) {
    const size_t comma = codes.find(L',', start);
    const std::wstring code =
        codes.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    start = comma == std::wstring::npos ? codes.size() + 1 : comma + 1;
    SCOPED_TRACE(std::string(code.begin(), code.end()));
    ASSERT_TRUE(main_window_test::LoadLanguage(code));
    ++files;
    for (const LanguageKey& key : kLanguageKeys) {
      const std::wstring* text = DuiLib::CLanguageTable::Find(key.key);
      ASSERT_NE(nullptr, text) << std::wstring(key.key).size();
      EXPECT_FALSE(text->empty());
      switch (key.format) {
        case LanguageFormat::kPlain:
          EXPECT_EQ(std::wstring::npos, text->find(L'%'));
          break;
        case LanguageFormat::kOneNumber:
          EXPECT_EQ(std::wstring::npos, FormatLanguageText(key.key, 12.5).find(L'%'));
          EXPECT_NE(std::wstring::npos, FormatLanguageText(key.key, 12.5).find(L"12.5"));
          break;
        case LanguageFormat::kOneString:
          EXPECT_NE(std::wstring::npos, FormatLanguageText(key.key, L"7.00 GB").find(L"7.00 GB"));
          break;
      }
    }
  }
  EXPECT_EQ(11, files);
  DuiLib::CLanguageTable::Clear();
}

}  // namespace

namespace {

// The program's other skins: each builds from res.zip with the controls its
// window looks up, and is drawn for a look.
TEST(OtherSkinsTest, EachSkinBuildsWithItsNamedControls) {
  const struct {
    const wchar_t* skin;
    std::vector<const wchar_t*> names;
  } skins[] = {
      {L"UITips.xml", {L"TMCClose", L"WarningTipsCtn", L"WTCTitle", L"WTCContent", L"WTCCancel", L"WTCOK"}},
      {L"UISkinCloseInfo.xml",
       {L"ButtonUISure", L"ButtonUICancel", L"EditUISpeed", L"OptionUISpeed", L"OptionUI1",
        L"OptionUIOnLaunch", L"ButtonClose", L"ButtonMin"}},
      {L"UILoginHost.xml",
       {L"QuickLoginCtn", L"QLCList", L"QLCSwitchNor", L"QLCConfirm", L"SecurityCheckCtn", L"SCCTips",
        L"LoginingCtn", L"LoginFailCtn", L"LFCTips", L"LFCRetry", L"PictCheckCtn", L"PCCSetProtect",
        L"PCCCancel", L"PCCOK", L"PCCBrowser"}},
      {L"QLCListItem.xml", {L"head", L"acc", L"status"}},
  };
  main_window_test::UseProgramSkin();
  ::CreateDirectoryW((uikit_test::TestDir() + L"screenshots").c_str(), nullptr);
  for (const auto& s : skins) {
    SCOPED_TRACE(std::wstring(s.skin).size());
    DuiLib::CPaintManagerUI pm;
    DuiLib::CDialogBuilder builder;
    DuiLib::CControlUI* root = builder.Create(s.skin, nullptr, &pm);
    ASSERT_NE(nullptr, root);
    pm.AttachDialog(root);
    for (const wchar_t* name : s.names) {
      EXPECT_NE(nullptr, pm.FindControl(name)) << std::wstring(name).size();
    }
    skin_render::RenderRequest request;
    request.source = uikit_test::TestDir() + L"res.zip";
    request.skin = s.skin;
    request.output = uikit_test::TestDir() + L"screenshots\\" + s.skin + L".png";
    std::wstring error;
    EXPECT_TRUE(skin_render::RenderSkinToPng(request, &error));
  }
  // The images the program names itself.
  DuiLib::CPaintManagerUI pm;
  for (const wchar_t* image : {L"mask_normal.png", L"mask_large.png", L"default_head.png"}) {
    EXPECT_NE(nullptr, pm.GetImage(image));
  }
}

}  // namespace
