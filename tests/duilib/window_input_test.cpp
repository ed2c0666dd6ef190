// Input on a real window: mouse messages posted to it drive hover, push,
// click, option and list selection, edit focus and typing, and tooltips.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

using namespace DuiLib;
using uikit_test::TestWindow;

namespace {

// gtest builds a new fixture for each test, so every test starts on a newly opened window with its
// own recorder.
class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uikit_test::UseSkinFolder();
    ASSERT_TRUE(window.Open());
    hwnd = window.GetHWND();
  }
  // Flattens the recorder's notes, in arrival order, into "type:sender" strings; for example, a
  // click on btn_close gives "click:btn_close", so a whole sequence compares in one EXPECT_EQ.
  std::vector<std::wstring> Events() {
    std::vector<std::wstring> events;
    for (const auto& note : window.recorder.notes) events.push_back(note.type + L":" + note.sender);
    return events;
  }
  TestWindow window{L"test_window.xml"};
  HWND hwnd = nullptr;
};

// The press alone makes the button pushed but notifies nothing. The click is sent only on release
// over the same control, and the release clears pushed.
TEST_F(WindowInputTest, ClickOnAButtonNotifiesClick) {
  auto* close = window.Find<CButtonUI>(L"btn_close");
  uikit_test::MoveMouse(hwnd, 285, 15);
  EXPECT_TRUE(close->IsHot());
  uikit_test::MouseDown(hwnd, 285, 15);
  EXPECT_TRUE(close->IsPushed());
  EXPECT_TRUE(Events().empty());
  uikit_test::MouseUp(hwnd, 285, 15);
  EXPECT_FALSE(close->IsPushed());
  EXPECT_EQ(std::vector<std::wstring>{L"click:btn_close"}, Events());
}

// A press on btn_close released at 150,100 sends no click, and moving off the button clears its
// hot state; the disabled button ignores a full click.
TEST_F(WindowInputTest, NoClickWhenReleasedElsewhereOrDisabled) {
  uikit_test::MouseDown(hwnd, 285, 15);
  uikit_test::MoveMouse(hwnd, 150, 100);
  uikit_test::MouseUp(hwnd, 150, 100);
  uikit_test::Click(hwnd, 120, 79);  // btn_off is disabled
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(window.Find<CButtonUI>(L"btn_close")->IsHot());
}

// A control's selectchanged comes before its click. Picking opt_b first deselects opt_a, which
// reports its own selectchanged. A second click on the selected opt_b gives only a click.
TEST_F(WindowInputTest, ClicksToggleCheckBoxesAndPickGroupMembers) {
  uikit_test::Click(hwnd, 20, 79);  // check
  uikit_test::Click(hwnd, 80, 79);  // opt_b
  uikit_test::Click(hwnd, 80, 79);  // opt_b again: stays selected
  uikit_test::Click(hwnd, 20, 79);  // check off
  const std::vector<std::wstring> expected = {L"selectchanged:check", L"click:check", L"selectchanged:opt_a",
                                              L"selectchanged:opt_b", L"click:opt_b", L"click:opt_b",
                                              L"selectchanged:check", L"click:check"};
  EXPECT_EQ(expected, Events());
  EXPECT_TRUE(window.Find<COptionUI>(L"opt_b")->IsSelected());
  EXPECT_FALSE(window.Find<COptionUI>(L"check")->IsSelected());
}

TEST_F(WindowInputTest, ClickInsideARowSelectsIt) {
  auto* list = window.Find<CListUI>(L"list");
  list->SetFixedHeight(50);
  CDialogBuilder builder;
  for (int i = 0; i < 2; ++i) {
    // Each row is built from list_row.xml into the list; its acc labels 1000 and 1001 tell the
    // rows apart.
    CControlUI* row = builder.Create(L"list_row.xml", nullptr, &window.pm, list);
    window.pm.FindSubControlByName(row, L"acc")->SetText(std::to_wstring(1000 + i));
  }
  window.pm.UpdateLayout();
  CControlUI* secondAcc = window.pm.FindSubControlByName(list->GetItemAt(1), L"acc");
  const RECT acc = secondAcc->GetPos();
  // Clicking a child label inside the second row selects the row itself: the list sends one
  // itemselect, and its wParam carries index 1.
  uikit_test::Click(hwnd, (acc.left + acc.right) / 2, (acc.top + acc.bottom) / 2);
  ASSERT_EQ(std::vector<std::wstring>{L"itemselect:list"}, Events());
  EXPECT_EQ(1u, window.recorder.notes[0].wParam);
  EXPECT_EQ(1, list->GetCurSel());
  EXPECT_EQ(L"1001", window.pm.FindSubControlByName(list->GetItemAt(list->GetCurSel()), L"acc")->GetText());
}

TEST_F(WindowInputTest, EditTakesFocusKeysAndPaste) {
  auto* edit = window.Find<CEditUI>(L"edit");
  uikit_test::Click(hwnd, 50, 50);
  EXPECT_TRUE(edit->IsFocused());
  // These are posted rather than sent, so nothing happens until PumpMessages; '7', then 'x', then
  // backspace leaves "7".
  for (wchar_t c : std::wstring(L"7x")) ::PostMessageW(hwnd, WM_CHAR, c, 0);
  ::PostMessageW(hwnd, WM_CHAR, 0x08, 0);  // backspace
  uikit_test::PumpMessages();
  EXPECT_EQ(L"7", edit->GetText());

  const std::wstring clip = L"-300";
  ASSERT_TRUE(::OpenClipboard(hwnd));
  ::EmptyClipboard();
  // (4 + 1) * 2 = 10 bytes hold "-300" with its terminating null, as CF_UNICODETEXT needs; once
  // SetClipboardData succeeds, the system owns this memory.
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (clip.size() + 1) * sizeof(wchar_t));
  memcpy(::GlobalLock(memory), clip.c_str(), (clip.size() + 1) * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  ::SetClipboardData(CF_UNICODETEXT, memory);
  ::CloseClipboard();
  ::PostMessageW(hwnd, WM_CHAR, 0x16, 0);  // Ctrl+V
  uikit_test::PumpMessages();
  EXPECT_EQ(L"7-300", edit->GetText());

  uikit_test::Click(hwnd, 150, 15);  // elsewhere
  EXPECT_FALSE(edit->IsFocused());
  // There are four textchanged notes, because typing 7, typing x, the backspace and the paste each
  // change the text once.
  const std::vector<std::wstring> expected = {L"setfocus:edit",    L"textchanged:edit", L"textchanged:edit",
                                              L"textchanged:edit", L"textchanged:edit", L"killfocus:edit"};
  EXPECT_EQ(expected, Events());
  ::PostMessageW(hwnd, WM_CHAR, L'9', 0);  // no focus: nothing typed
  uikit_test::PumpMessages();
  EXPECT_EQ(L"7-300", edit->GetText());
}

TEST_F(WindowInputTest, HoverShowsTheControlsToolTip) {
  // Hover is posted directly instead of waiting for the system hover timer; the tip text is then
  // read back from tool 1 of this window into a 64-unit buffer.
  uikit_test::MoveMouse(hwnd, 270, 180);
  ::PostMessageW(hwnd, WM_MOUSEHOVER, 0, MAKELPARAM(270, 180));
  uikit_test::PumpMessages();
  HWND tip = window.pm.GetToolTipWindow();
  ASSERT_NE(nullptr, tip);
  wchar_t text[64] = {};
  TOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = hwnd;
  ti.uId = 1;
  ti.lpszText = text;
  ::SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(L"badge", text);
}

TEST_F(WindowInputTest, RemovingTheHotControlWhileHoveringIsSafe) {
  uikit_test::MoveMouse(hwnd, 285, 15);
  auto* caption = window.Find<CContainerUI>(L"caption");
  // The hook runs inside the click's notification and deletes every child of the caption, the hot
  // btn_close among them. The manager must drop its hot pointer, and the next move makes the now
  // empty caption hot.
  window.recorder.hook = [&](TNotifyUI&) { caption->RemoveAll(); };
  uikit_test::Click(hwnd, 285, 15);
  EXPECT_EQ(0, caption->GetCount());
  EXPECT_EQ(nullptr, window.pm.GetHotControl());
  uikit_test::MoveMouse(hwnd, 286, 16);
  EXPECT_EQ(caption, window.pm.GetHotControl());
}

}  // namespace

namespace {

TEST_F(WindowInputTest, AFocusHandlerMayRemoveTheControlBeingClicked) {
  auto* body = window.Find<CContainerUI>(L"body");
  // This removes the edit while its mouse-down is still being handled. Afterwards no pushed or
  // focused pointer refers to the edit, and nothing after setfocus is sent.
  window.recorder.hook = [&](TNotifyUI& msg) {
    if (msg.sType == L"setfocus") body->Remove(msg.pSender);
  };
  uikit_test::Click(hwnd, 50, 50);  // the edit
  EXPECT_EQ(nullptr, window.pm.FindControl(L"edit"));
  EXPECT_EQ(nullptr, window.pm.GetPushedControl());
  EXPECT_EQ(nullptr, window.pm.GetFocus());
  EXPECT_EQ(std::vector<std::wstring>{L"setfocus:edit"}, Events());
}

}  // namespace
