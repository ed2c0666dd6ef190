// Every view of the main window drawn in every UI language from the
// program's own res.zip: a few controls and pixels show that the view is the
// right one, every visible text fits its control and is in the language
// asked for, and each drawing is kept as a PNG in "screenshots" beside the
// test. Also: every language file holds every key the program and its skins
// ask for.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/download_ui_state.h"
#include "app/error_code_table.h"
#include "app/failure_texts.h"
#include "app/ui_language.h"
#include "common/logger.h"
#include "common/string_util.h"
#include "common/text_convert.h"
#include "lib_src/duilib/UIRender.h"
#include "tests/ui/main_window_test_support.h"
#include "tests/duilib/test_support.h"
#include "tools/skin_render/png_writer.h"
#include "tools/skin_render/skin_renderer.h"
#include "ui/display_text.h"
#include "ui/language_keys.h"

namespace {

using namespace main_window_test;  // the created window and the views

// The colours are written as 0xRRGGBB. A 32-bit DIB pixel read as a little-endian DWORD holds blue
// in its low byte, so Pixel's masked value has that same order.
constexpr DWORD kBrandBlue = 0x2B6CE8;
constexpr DWORD kWhite = 0xFFFFFF;

// The window's tree drawn off screen, as its paint would show it.
class Drawing {
 public:
  // The memory DC is made from the screen DC. m_screen is declared before m_memory, so it is
  // constructed first and is valid when m_memory is initialised.
  explicit Drawing(DuiLib::CPaintManagerUI& pm) : m_memory(m_screen.get()) {
    const SIZE size = pm.GetInitSize();
    m_width = size.cx;
    m_height = size.cy;
    // Creates a 32-bit DIB of the window's initial size; m_bits points at its pixels for as long
    // as m_bitmap lives.
    m_bitmap = DuiLib::CreateDib32(m_screen.get(), m_width, m_height, &m_bits);
    // The bitmap is selected only until the end of the constructor. After that, pixels are read
    // through m_bits, not through the DC.
    DuiLib::ScopedSelect select(m_memory.get(), m_bitmap.get());
    // After rendering, GdiFlush completes pending GDI drawing so the bits hold the finished image
    // before anything reads them.
    pm.RenderTo(m_memory.get(), RECT{0, 0, m_width, m_height});
    ::GdiFlush();
  }
  // Reads the pixel of row y, counted from the start of the bits, and masks off the top byte.
  DWORD Pixel(int x, int y) const { return static_cast<const DWORD*>(m_bits)[y * m_width + x] & 0x00FFFFFF; }
  bool Save(const std::wstring& path) const {
    std::wstring error;
    return skin_render::WritePng(path, m_width, m_height, m_bits, &error);
  }
  int width() const { return m_width; }

 private:
  // Declaration order matters: the screen DC must exist before the memory DC built from it.
  DuiLib::ScopedScreenDC m_screen;
  DuiLib::ScopedMemoryDC m_memory;
  DuiLib::ScopedBitmap m_bitmap;
  void* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
};

// The UI languages the program ships files for.
std::vector<std::wstring> SupportedCodes() {
  std::vector<std::wstring> codes;
  const std::wstring list = kDefaultSupportedLanguages;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = list.find(L',', start);
    codes.push_back(list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    start = comma == std::wstring::npos ? list.size() + 1 : comma + 1;
  }
  return codes;
}

// The skins that KeysOfTheSkins scans for language ids.
const wchar_t* const kProgramSkins[] = {L"UISkinQuillrun.xml", L"UITips.xml", L"UISkinCloseInfo.xml",
                                        L"UILoginHost.xml", L"QLCListItem.xml"};

// Checks the Unicode blocks CJK Unified Ideographs Extension A, CJK Unified Ideographs and CJK
// Compatibility Ideographs. A character outside the BMP arrives as two surrogate halves and is not
// counted.
bool HoldsHan(const std::wstring& text) {
  for (wchar_t c : text) {
    if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF))
      return true;
  }
  return false;
}

// The languages whose texts may contain Han: Chinese in both scripts, and Japanese.
bool WritesHan(const std::wstring& code) { return code == L"zh_CN" || code == L"zh_TW" || code == L"ja_JP"; }

// Created on first use and shared by every GetErrorMessage call in these tests.
Logger& TestLog() {
  static Logger log("StageBaseLog");
  return log;
}

// Faults of the visible texts of a laid-out tree: a text wider than its
// control (cut, ellipsis or drawn past the edge) or with more lines than fit
// its height, and Han
// text in a language that does not write it (the window's own text aside).
void CollectTextFaults(DuiLib::CPaintManagerUI& pm, DuiLib::CControlUI* control, const std::wstring& code,
                       std::vector<std::wstring>* faults) {
  // A hidden control and everything below it is skipped, because none of it is drawn.
  if (!control->IsVisible()) return;
  const std::wstring text = control->GetText();
  auto* label = dynamic_cast<DuiLib::CLabelUI*>(control);
  if (label && !text.empty()) {
    const RECT box = label->TextRect();
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // Vertical centring, bottom alignment and the end ellipsis are removed so the measurement
    // reports the full size the text needs, not a shortened form.
    const UINT style = label->GetTextStyle() & ~(DT_VCENTER | DT_BOTTOM | DT_END_ELLIPSIS);
    DuiLib::ScopedScreenDC screen;
    // A box of zero or negative width is measured as 1 wide, so the call always gets a positive
    // width and a non-empty text still counts as too wide.
    const SIZE need = DuiLib::CRenderEngine::MeasureText(screen.get(), width > 0 ? width : 1, text,
                                                         pm.GetFont(label->GetFont()), style);
    // A single line is centred in its row and may spill into the font's
    // leading; lines of a multi-line text that do not fit are cut off.
    const bool multiLine = (style & DT_SINGLELINE) == 0;
    if (need.cx > width || (multiLine && need.cy > height)) {
      faults->push_back(control->GetName() + L": \"" + text + L"\" needs " + std::to_wstring(need.cx) + L"x" +
                        std::to_wstring(need.cy) + L", has " + std::to_wstring(width) + L"x" +
                        std::to_wstring(height));
    }
  }
  if (!WritesHan(code)) {
    // The window caption is left out of the Han check.
    if (text != kMainWindowCaption && HoldsHan(text))
      faults->push_back(control->GetName() + L": Han in text");
    if (HoldsHan(control->GetToolTip())) faults->push_back(control->GetName() + L": Han in tooltip");
  }
  // Recurses into the children of containers, so the whole visible tree is checked from the node
  // passed in.
  if (auto* container = dynamic_cast<DuiLib::CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i)
      CollectTextFaults(pm, container->GetItemAt(i), code, faults);
  }
}

// Every fault becomes its own non-fatal failure, prefixed with the language code, so one run lists
// all of them.
void ExpectTextsFit(DuiLib::CPaintManagerUI& pm, const std::wstring& code) {
  std::vector<std::wstring> faults;
  CollectTextFaults(pm, pm.GetRoot(), code, &faults);
  for (const std::wstring& fault : faults) ADD_FAILURE() << Utf8FromWide(code + L" " + fault);
}

// Samples the horizontal middle, 3 pixels below the top edge rather than at the vertical middle.
DWORD Centre(const Drawing& d, DuiLib::CControlUI* c) {
  const RECT rc = c->GetPos();
  return d.Pixel((rc.left + rc.right) / 2, rc.top + 3);
}

// The sum of the three channels, from 0 to 765. For 0xF4F6FA: 244 + 246 + 250 = 740, and two
// thirds of that is 493.
int Brightness(DWORD rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF); }

// `name` labels the trace and the screenshot file; `show` makes the display calls; `check`
// inspects the controls and the drawing afterwards.
struct View {
  const char* name;
  std::function<void(MainWindow&)> show;
  std::function<void(CreatedWindow&, const Drawing&)> check;
};

// Each view is shown on a fresh window. Its check confirms it by a few controls and pixels, and
// colour comparisons go through uikit_test::Near with the tolerance given.
const View kViews[] = {
    {"folder", FolderView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_TRUE(w.Visible(L"InstallPathLayout"));
       EXPECT_FALSE(w.Visible(L"InstallingLayout"));
       EXPECT_TRUE(uikit_test::Near(kBrandBlue, Centre(d, w.Find(L"btn_install")), 8));
       EXPECT_EQ(FormatLanguageText(L"TXT_GAME_INSTALL_SIZE", L"32.50 GB"), w.Text(L"TextPkgSizeInfo"));
     }},
    {"refused_folder",
     [](MainWindow& m) { RefusedFolderView(m, GetLanguageText(L"TIPS_INVALID_PATH_NO_PERMISSION")); },
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_EQ(GetLanguageText(L"TIPS_INVALID_PATH_NO_PERMISSION"), w.Text(L"TextErrorInfo"));
       // Walks up to the root, so a hidden parent anywhere above the error line fails the check.
       for (DuiLib::CControlUI* c = w.Find(L"TextErrorInfo"); c; c = c->GetParent()) {
         EXPECT_TRUE(c->IsVisible()) << Utf8FromWide(c->GetName());
       }
       EXPECT_FALSE(w.Visible(L"fr_disk_state"));
       // The reason's first line is drawn in its orange.
       const RECT text = w.Find(L"TextErrorInfo")->GetPos();
       int drawn = 0;
       // Counts pixels near the orange in the first 16 rows of the error line. More than 10 shows
       // the reason was drawn in that colour.
       for (int y = text.top; y < text.top + 16; ++y) {
         for (int x = text.left; x < text.right; ++x) drawn += uikit_test::Near(0xE0561B, d.Pixel(x, y), 40);
       }
       EXPECT_GT(drawn, 10);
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
       // At 45% progress, the point 30% along the bar is filled with the brand blue, and the point
       // 70% along is not, even at the wider tolerance of 40.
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
       // At 100% the fill reaches 20 pixels short of the bar's right end.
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
    {"exit_over_speed_dialog",
     [](MainWindow& m) {
       SpeedDialogView(m);
       m.ShowExitInstallationTips(true);
     },
     [](CreatedWindow& w, const Drawing&) {
       // The question is in front of the dialog the player had open.
       for (const wchar_t* name : {L"txt_cancel_tips", L"ButtonUICancel", L"ButtonUISure"}) {
         const RECT rc = w.Find(name)->GetPos();
         // FindControl at a point returns the control that takes input there, so equality shows
         // the exit question lies over the open speed dialog.
         EXPECT_EQ(w.Find(name),
                   w.pm().FindControl(POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}))
             << Utf8FromWide(name);
       }
       EXPECT_TRUE(w.Visible(L"SetSpeedDlgCtn"));
     }},
    {"overwrite", OverwriteView,
     [](CreatedWindow& w, const Drawing& d) {
       EXPECT_TRUE(w.Visible(L"page_overwrite_tips"));
       EXPECT_NE(std::wstring::npos, w.Text(L"txt_overwrite_content").find(L"Morvessa"));
       EXPECT_TRUE(uikit_test::Near(kBrandBlue, Centre(d, w.Find(L"btn_exit_confirm")), 8));
       // The page covers the folder view.
       const RECT browse = w.Find(L"ButtonBrowse")->GetPos();
       // The browse button's corner shows the page's background, so the page covers it.
       EXPECT_TRUE(uikit_test::Near(0xF4F6FA, d.Pixel(browse.left + 5, browse.top + 5), 4));
     }},
};

// Parameterised by the language code loaded in SetUp.
class MainWindowViewsTest : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    // The static overlay count is reset so views drawn earlier do not carry over.
    MainWindow::ResetMaskOverlayCountForTest();
    main_window_test::UseProgramSkin();
    ASSERT_TRUE(main_window_test::LoadLanguage(GetParam()));
    ::CreateDirectoryW((uikit_test::TestDir() + L"screenshots").c_str(), nullptr);
  }
  void TearDown() override { DuiLib::CLanguageTable::Clear(); }
};

// Each view gets a new window, and the overlay count is reset again before each one, because the
// mask views leave overlays open.
TEST_P(MainWindowViewsTest, EachViewDrawsAsItself) {
  for (const View& view : kViews) {
    SCOPED_TRACE(view.name);
    MainWindow::ResetMaskOverlayCountForTest();
    CreatedWindow w;
    // Without a controller the window hides the agreement tick; show the
    // row as a configured run would.
    w.Find(L"CheckReadTx")->SetVisible(true);
    view.show(w.window());
    // Layout runs after the display calls so the positions used by Drawing and by the checks are
    // current.
    w.pm().UpdateLayout();
    Drawing drawing(w.pm());
    const std::string name = view.name;
    // The name is widened character by character, which is exact for the ASCII view names. For
    // example: main_folder_en_US.png.
    const std::wstring file = uikit_test::TestDir() + L"screenshots\\main_" +
                              std::wstring(name.begin(), name.end()) + L"_" + GetParam() + L".png";
    EXPECT_TRUE(drawing.Save(file));
    EXPECT_EQ(462, drawing.width());
    view.check(w, drawing);
    // Checks the texts after drawing, on the same laid-out tree.
    ExpectTextsFit(w.pm(), GetParam());
  }
}

// Every reason the folder checks give fits the row it is shown in.
TEST_P(MainWindowViewsTest, EveryFolderRefusalFitsItsRow) {
  // The folder refusal reasons, given by language key.
  const wchar_t* const keys[] = {L"TIPS_RECYCLE_PATH",
                                 L"TIPS_INVALID_PATH_TOO_LONG",
                                 L"TIPS_INVALID_PATH_FORM",
                                 L"TIPS_INVALID_PATH_ILLEGAL",
                                 L"TIPS_INVALID_PATH_NOT_LOCAL",
                                 L"TIPS_INVALID_PATH_CHARACTERS",
                                 L"TIPS_INVALID_PATH_NO_PERMISSION",
                                 L"TIPS_WRONG_PATH_INPUT",
                                 L"TIPS_INSTALL_PATH_TOO_LONG",
                                 L"TIPS_ERROR_UNKNOW"};
  std::vector<std::wstring> reasons(std::begin(keys), std::end(keys));
  // Each key is replaced by its text in the loaded language.
  for (std::wstring& reason : reasons) reason = GetLanguageText(reason);
  // A no-space message for 1023 GiB, formatted by FormatSizeMessage.
  reasons.push_back(FormatSizeMessage(SizeMessage::kNoSpace, 1023ull * 1073741824));
  // One window serves every reason. Each RefusedFolderView call overwrites the error line and lays
  // it out again.
  CreatedWindow w;
  w.Find(L"CheckReadTx")->SetVisible(true);
  for (const std::wstring& reason : reasons) {
    RefusedFolderView(w.window(), reason);
    w.pm().UpdateLayout();
    // ASSERT stops at the first reason that does not land in the error line, before its fit is
    // checked.
    ASSERT_EQ(reason, w.Text(L"TextErrorInfo"));
    for (DuiLib::CControlUI* c = w.Find(L"TextErrorInfo"); c; c = c->GetParent()) {
      ASSERT_TRUE(c->IsVisible()) << Utf8FromWide(c->GetName());
    }
    ExpectTextsFit(w.pm(), GetParam());
  }
}

// Whether a text has a letter of a script other than Latin: a text in a
// Chinese, Japanese or Korean window that has none was never translated.
bool HoldsNonLatinLetter(const std::wstring& text) {
  // Every code unit from 0x3040 up to 0xFEFF counts. The range covers kana, Han and Hangul
  // syllables.
  for (wchar_t c : text) {
    if (c >= 0x3040 && c < 0xFF00) return true;  // kana, Han, Hangul
  }
  return false;
}

// The languages whose failure texts must contain a non-Latin letter: the Han languages plus
// Korean.
bool WritesCjk(const std::wstring& code) { return WritesHan(code) || code == L"ko_KR"; }

// Every failure text the window shows, as the program makes it, in the
// window's language: none is missing from the language file (no key shows
// through), none is left in English in a CJK window, and each fits the row
// it is shown in. The engine codes keep their "(code, step)".
TEST_P(MainWindowViewsTest, EveryFailureTextIsInTheWindowsLanguage) {
  const std::wstring code = GetParam();
  const ErrorCodeTable noTexts;  // a code that "error_code.json" does not list
  // kFailureText rows are shown in the failure layout, kProgressLine rows in the progress info
  // line, and kBox rows are only checked as text.
  enum Where { kFailureText, kProgressLine, kBox };
  const struct Row {
    const char* name;
    std::function<std::wstring()> text;
    Where where;
  } rows[] = {
      {"an engine code without a text", [&] { return GetErrorMessage(noTexts, 30004, 2, TestLog()); },
       kFailureText},
      {"the network failed", [&] { return GetErrorMessage(noTexts, 30001, 1, TestLog()); }, kFailureText},
      {"the component did not load", [] { return ComponentFailureText(ComponentFailure::kLoad); },
       kFailureText},
      {"the component did not start", [] { return ComponentFailureText(ComponentFailure::kStart); },
       kFailureText},
      {"the component crashed", [] { return ComponentFailureText(ComponentFailure::kCrash); }, kFailureText},
      {"the install step did not start", [] { return GetLanguageText(L"TIPS_INSTALL_START_FAILED"); },
       kFailureText},
      {"a retry waits", [] { return RetryingText(2); }, kProgressLine},
      {"the launcher is missing", [] { return GetLanguageText(L"TIPS_LAUNCHER_MISSING"); }, kBox},
      {"no installation found", [] { return GetLanguageText(L"TIPS_INSTALL_NOT_FOUND"); }, kBox},
      {"no permissions", [] { return GetLanguageText(L"TIPS_NEED_PERMISSIONS"); }, kBox},
      {"installed already",
       [] {
         return FillPlaceholders(GetLanguageText(L"TIPS_GAME_INSTALLED_AT"), {{L"{path}", L"D:\\Games"}});
       },
       kBox},
  };
  CreatedWindow w;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::wstring text = row.text();
    // Any "TIPS_" in the output is read as a key shown in place of its text.
    EXPECT_EQ(std::wstring::npos, text.find(L"TIPS_")) << "missing from the language file";
    EXPECT_EQ(std::wstring::npos, text.find(L'{')) << "a placeholder left";
    if (WritesCjk(code)) EXPECT_TRUE(HoldsNonLatinLetter(text)) << Utf8FromWide(text);
    // A system box has no control in this window, so there is nothing to fit.
    if (row.where == kBox) continue;  // a system box: its text only
    if (row.where == kProgressLine) {
      // The download view comes first so the speed row and time left are visible. Switching to
      // kUiInitializing must then hide both.
      DownloadingView(w.window());
      w.window().ShowDownloadState(kUiInitializing, text);
      w.pm().UpdateLayout();
      EXPECT_EQ(text, w.Text(L"TextUIInfo"));
      EXPECT_FALSE(w.Visible(L"layout_speed")) << "the failed try's speed stays";
      EXPECT_FALSE(w.Visible(L"TextUILeft")) << "the failed try's time left stays";
    } else {
      // FailedView is replayed for each row so the failure layout is current before the text is
      // set.
      FailedView(w.window());
      w.window().ShowInstallFailText(text);
      w.pm().UpdateLayout();
      EXPECT_EQ(text, w.Text(L"TextUIInstallFail"));
      for (DuiLib::CControlUI* c = w.Find(L"TextUIInstallFail"); c; c = c->GetParent()) {
        EXPECT_TRUE(c->IsVisible()) << Utf8FromWide(c->GetName());
      }
    }
    ExpectTextsFit(w.pm(), code);
  }
  // The engine's codes are appended where the table's texts have them, and
  // a failure of the network says so.
  const std::wstring network = GetErrorMessage(noTexts, 30001, 1, TestLog());
  // The network failure text ends with the code pair "(30001, 1)." and includes the check-network
  // advice.
  EXPECT_NE(std::wstring::npos, network.find(L"(30001, 1)."));
  EXPECT_NE(std::wstring::npos, network.find(GetLanguageText(L"TIPS_CHECK_NETWORK")));
  const std::wstring disk = GetErrorMessage(noTexts, 30004, 2, TestLog());
  // Code 30004 has no own text, so the result is exactly the generic download-failed text followed
  // by the code pair.
  EXPECT_EQ(GetLanguageText(L"TIPS_DOWNLOAD_FAILED_CODE") + L"(30004, 2).", disk);
}

// Eleven languages. The name generator turns each wide code into its UTF-8 suffix, for example
// "zh_CN", made only of letters and an underscore.
INSTANTIATE_TEST_SUITE_P(Languages, MainWindowViewsTest,
                         ::testing::Values(L"de_DE", L"en_US", L"es_ES", L"fr_FR", L"id_ID", L"ja_JP",
                                           L"ko_KR", L"pt_PT", L"th_TH", L"zh_CN", L"zh_TW"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           return Utf8FromWide(info.param);
                         });

// The pixels of a text drawn white on black in a font.
std::vector<DWORD> DrawnText(HFONT font, const wchar_t* text) {
  // Draws into a 40 by 40 DIB. If the DIB cannot be made, the result is empty.
  constexpr int kSide = 40;
  DuiLib::ScopedScreenDC screen;
  DuiLib::ScopedMemoryDC memory(screen.get());
  void* bits = nullptr;
  DuiLib::ScopedBitmap bitmap = DuiLib::CreateDib32(screen.get(), kSide, kSide, &bits);
  if (!bits) return {};
  {
    DuiLib::ScopedSelect select(memory.get(), bitmap.get());
    DuiLib::CRenderEngine::DrawText(memory.get(), RECT{0, 0, kSide, kSide}, text, 0xFFFFFFFF, font,
                                    DT_LEFT | DT_TOP | DT_SINGLELINE);
    ::GdiFlush();
  }
  const DWORD* pixels = static_cast<const DWORD*>(bits);
  // The pixels are copied before the bitmap is freed at return.
  return std::vector<DWORD>(pixels, pixels + kSide * kSide);
}

// Sets the flag and returns 0, which stops the enumeration at the first match.
int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// With DEFAULT_CHARSET and a face name, EnumFontFamiliesExW lists that family in any character
// set, so one callback means the family is installed.
bool FontFamilyInstalled(const wchar_t* face) {
  DuiLib::ScopedScreenDC screen;
  LOGFONTW wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  ::EnumFontFamiliesExW(screen.get(), &wanted, NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// The skins' font draws real glyphs, not the empty box of a character no
// font has (U+E000), in its regular and bold weights: Chinese always, Thai
// where the machine has a Thai font.
TEST(SkinFontTest, DrawsChineseAndThaiGlyphs) {
  main_window_test::UseProgramSkin();
  CreatedWindow w;
  // Three Han samples are always checked; the Thai sample is added only where the "Loma" family is
  // installed.
  std::vector<const wchar_t*> samples = {L"\x4E0B", L"\x8F7D", L"\x5668"};
  if (FontFamilyInstalled(L"Loma")) samples.push_back(L"\x0E01");
  for (int fontId : {0, 1}) {
    HFONT font = w.pm().GetFont(fontId);
    // Two references are drawn: a private-use character that no font draws, and a space. A sample
    // whose pixels equal either one drew no real glyph.
    const std::vector<DWORD> box = DrawnText(font, L"\xE000");
    const std::vector<DWORD> blank = DrawnText(font, L" ");
    for (const wchar_t* sample : samples) {
      const std::vector<DWORD> drawn = DrawnText(font, sample);
      EXPECT_NE(box, drawn) << fontId << " U+" << std::hex << static_cast<int>(sample[0]);
      EXPECT_NE(blank, drawn) << fontId << " U+" << std::hex << static_cast<int>(sample[0]);
    }
  }
}

// Must match the eleven codes passed to INSTANTIATE_TEST_SUITE_P.
TEST(MainWindowViewsLanguagesTest, EveryShippedLanguageIsDrawn) { EXPECT_EQ(11u, SupportedCodes().size()); }

// The ids the skins' text and tooltip attributes name as "%[ID]".
std::set<std::wstring> KeysOfTheSkins() {
  std::set<std::wstring> keys;
  // Matches a text or tooltip attribute, case-insensitively, whose whole value is "%[ID]", and
  // captures the word characters of ID.
  const std::regex reference(R"re(\b(?:text|tooltip)\s*=\s*"%\[(\w+)\]")re", std::regex::icase);
  for (const wchar_t* skin : kProgramSkins) {
    std::string xml;
    // Reads each skin from the source set by UseProgramSkin.
    EXPECT_TRUE(DuiLib::CResourceSource::ReadFile(skin, xml)) << Utf8FromWide(skin);
    for (std::sregex_iterator it(xml.begin(), xml.end(), reference), end; it != end; ++it) {
      keys.insert(WideFromUtf8((*it)[1].str()));
    }
  }
  return keys;
}

TEST(LanguageFilesTest, EveryFileHoldsEveryKeyOfTheSkins) {
  main_window_test::UseProgramSkin();
  const std::set<std::wstring> keys = KeysOfTheSkins();
  // More than 40 keys must be found, so a pattern that matched nothing cannot pass.
  EXPECT_GT(keys.size(), 40u);
  for (const std::wstring& code : SupportedCodes()) {
    ASSERT_TRUE(main_window_test::LoadLanguage(code)) << Utf8FromWide(code);
    for (const std::wstring& key : keys) {
      // A key counts as present only if its text is non-empty.
      const std::wstring* text = DuiLib::CLanguageTable::Find(key);
      EXPECT_TRUE(text && !text->empty()) << Utf8FromWide(code + L" " + key);
    }
  }
  DuiLib::CLanguageTable::Clear();
}

// Each key in kLanguageKeys must exist and keep its format. A plain text has no '%'. A one-number
// text formatted with 12.5 shows "12.5" with no '%' left. A one-string text shows the "7.00 GB"
// passed in.
TEST(LanguageFilesTest, EveryFileHoldsEveryKeyWithItsConversion) {
  main_window_test::UseProgramSkin();
  int files = 0;
  for (const std::wstring& code : SupportedCodes()) {
    SCOPED_TRACE(Utf8FromWide(code));
    ASSERT_TRUE(main_window_test::LoadLanguage(code));
    ++files;
    for (const LanguageKey& key : kLanguageKeys) {
      const std::wstring* text = DuiLib::CLanguageTable::Find(key.key);
      // The key is wide, so the message gives its length rather than the key itself.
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
    // The versions land in the already-installed prompts.
    EXPECT_NE(std::wstring::npos, FormatInstalledPrompt(L"1.2").find(L"(1.2)"));
    const std::wstring update = FormatUpdatePrompt(L"1.0", L"2.0");
    EXPECT_NE(std::wstring::npos, update.find(L"(1.0)"));
    EXPECT_NE(std::wstring::npos, update.find(L"(2.0)"));
    // The boxes after a failed game start name the error and the folder.
    for (const wchar_t* key : {L"TIPS_LAUNCH_GAME_FAILED", L"TIPS_START_GAME_BY_HAND"}) {
      const std::wstring* text = DuiLib::CLanguageTable::Find(key);
      ASSERT_NE(nullptr, text);
      EXPECT_NE(std::wstring::npos, text->find(L"{code}")) << Utf8FromWide(key);
      EXPECT_NE(std::wstring::npos, text->find(L"{path}")) << Utf8FromWide(key);
    }
  }
  // Counts the files actually checked, so an early stop of the loop shows up.
  EXPECT_EQ(11, files);
  DuiLib::CLanguageTable::Clear();
}

}  // namespace

namespace {

// The program's other skins: each builds from res.zip with the controls its
// window looks up, and is drawn for a look.
TEST(OtherSkinsTest, EachSkinBuildsWithItsNamedControlsInEveryLanguage) {
  // The first pass builds each skin once and looks up the controls its window uses. The second
  // pass, for each language, reveals the hidden controls, shows each panel alone, draws it and
  // checks its texts, then renders the skin to a PNG.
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
  // What their windows show: controls the skin hides until needed, and
  // panels of which one at a time is shown.
  const struct {
    const wchar_t* skin;
    std::vector<const wchar_t*> shown;
    std::vector<const wchar_t*> panels;
  } views[] = {
      {L"UITips.xml", {L"WTCCancel", L"WTCOK"}, {}},
      {L"UISkinCloseInfo.xml", {}, {}},
      {L"UILoginHost.xml",
       {},
       {L"QuickLoginCtn", L"SecurityCheckCtn", L"LoginingCtn", L"LoginFailCtn", L"PictCheckCtn"}},
  };
  main_window_test::UseProgramSkin();
  ::CreateDirectoryW((uikit_test::TestDir() + L"screenshots").c_str(), nullptr);
  for (const auto& s : skins) {
    SCOPED_TRACE(Utf8FromWide(s.skin));
    // Each skin gets its own paint manager, which is destroyed at the end of the iteration.
    DuiLib::CPaintManagerUI pm;
    DuiLib::CDialogBuilder builder;
    DuiLib::CControlUI* root = builder.Create(s.skin, nullptr, &pm);
    ASSERT_NE(nullptr, root);
    // The root is attached so the paint manager's name lookups search the built tree.
    pm.AttachDialog(root);
    for (const wchar_t* name : s.names) {
      EXPECT_NE(nullptr, pm.FindControl(name)) << Utf8FromWide(name);
    }
  }
  for (const std::wstring& code : SupportedCodes()) {
    ASSERT_TRUE(main_window_test::LoadLanguage(code));
    for (const auto& v : views) {
      SCOPED_TRACE(Utf8FromWide(code + L" " + v.skin));
      DuiLib::CPaintManagerUI pm;
      DuiLib::CDialogBuilder builder;
      DuiLib::CControlUI* root = builder.Create(v.skin, nullptr, &pm);
      ASSERT_NE(nullptr, root);
      pm.AttachDialog(root);
      // Controls the skin hides until needed are made visible so their texts are drawn and checked
      // too.
      for (const wchar_t* name : v.shown) pm.FindControl(name)->SetVisible(true);
      std::vector<const wchar_t*> panels = v.panels;
      // A null placeholder gives skins without panels one pass; with no panels, the inner loop
      // changes nothing.
      if (panels.empty()) panels.push_back(nullptr);
      for (const wchar_t* panel : panels) {
        // Only the current panel is visible, so each drawing shows one panel.
        for (const wchar_t* other : v.panels) pm.FindControl(other)->SetVisible(other == panel);
        Drawing drawing(pm);
        // The texts are checked after the drawing, on the same tree.
        ExpectTextsFit(pm, code);
      }
      skin_render::RenderRequest request;
      request.source = uikit_test::TestDir() + L"res.zip";
      request.skin = v.skin;
      request.language = code;
      request.output = uikit_test::TestDir() + L"screenshots\\" + v.skin + L"_" + code + L".png";
      std::wstring error;
      EXPECT_TRUE(skin_render::RenderSkinToPng(request, &error)) << Utf8FromWide(error);
    }
  }
  DuiLib::CLanguageTable::Clear();
  // The images the program names itself.
  DuiLib::CPaintManagerUI pm;
  // After the language table is cleared, these images named by the program must load from the skin
  // source.
  for (const wchar_t* image : {L"mask_normal.png", L"mask_large.png", L"default_head.png"}) {
    EXPECT_NE(nullptr, pm.GetImage(image));
  }
}

}  // namespace
