// The tray icon's add/remove state machine through a fake shell call, its
// record, the tip cut and the shell-restart message.
#include "ui/my_tray_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/duilib/test_support.h"

namespace {

// One shell call as the fake saw it: the message and the record's fields, copied when the call is
// made, so later changes to the tray's record leave it as it was.
struct ShellCall {
  DWORD message;
  UINT flags;
  HWND wnd;
  UINT id;
  UINT callback;
  std::wstring tip;
};

// Records every shell call; answers with the next planned result (success
// when the plan is used up).
class FakeShell {
 public:
  // The lambda captures this, so the FakeShell must outlive every holder of the returned function.
  // Each call is recorded before its result is chosen, so refused calls are counted too.
  CMyTrayIcon::ShellNotifyFn Fn() {
    return [this](DWORD message, NOTIFYICONDATAW* data) -> BOOL {
      calls.push_back(
          ShellCall{message, data->uFlags, data->hWnd, data->uID, data->uCallbackMessage, data->szTip});
      // Planned results are used in order through next; once the plan is used up, every further
      // call succeeds.
      if (next < results.size()) return results[next++];
      return TRUE;
    };
  }
  // Only the message kinds, in call order, so a test can compare whole sequences.
  std::vector<DWORD> Messages() const {
    std::vector<DWORD> out;
    for (const ShellCall& c : calls) out.push_back(c.message);
    return out;
  }
  std::vector<ShellCall> calls;
  std::vector<BOOL> results;
  size_t next = 0;
};

class TrayIconTest : public ::testing::Test {
 protected:
  // The fake is set before the hidden window is made, so the window's calls, and the tray's later
  // ones, go to it.
  void SetUp() override {
    tray.SetShellNotifyForTest(shell.Fn());
    ASSERT_TRUE(tray.CreateWnd(false));
  }
  FakeShell shell;  // outlives the tray, whose destructor calls it
  CMyTrayIcon tray{nullptr};
};

TEST_F(TrayIconTest, ConstructionLeavesTheIconRemovedWithTheXpRecord) {
  CMyTrayIcon fresh(nullptr);
  EXPECT_TRUE(fresh.IsRemoved());
  EXPECT_EQ(fresh.GetIconData().uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
#if !defined(_WIN64)
  EXPECT_EQ(fresh.GetIconData().cbSize, 952u);
#endif
  // Zero until a message is set by hand (as in the restart test) or registered by
  // ListenForTaskbarCreated.
  EXPECT_EQ(fresh.GetTaskbarCreatedMessage(), 0u);
}

TEST_F(TrayIconTest, CreateAddsTheIconWithCallbackWindowAndCaptionTip) {
  tray.Create(nullptr);
  ASSERT_EQ(shell.calls.size(), 1u);
  const ShellCall& add = shell.calls[0];
  EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
  // 7 is NIF_MESSAGE | NIF_ICON | NIF_TIP (1 | 2 | 4), the flags the constructed record holds.
  EXPECT_EQ(add.flags, 7u);
  // The callback window is the hidden window SetUp made.
  EXPECT_EQ(add.wnd, tray.GetWnd());
  EXPECT_EQ(add.callback, 0x46Fu);
  EXPECT_EQ(add.tip, L"Morvessa\u4E0B\u8F7D\u5668");
  EXPECT_FALSE(tray.IsRemoved());
}

// Traced: Create sends ADD; AddIcon on an added icon sends DELETE and then ADD; the first
// RemoveIcon sends DELETE; the second finds the icon removed and returns TRUE without a call, so
// four calls in all.
TEST_F(TrayIconTest, AddingAgainRemovesFirstAndRemovingTwiceCallsTheShellOnce) {
  tray.Create(nullptr);
  EXPECT_TRUE(tray.AddIcon());
  EXPECT_TRUE(tray.RemoveIcon());
  EXPECT_TRUE(tray.RemoveIcon());
  const std::vector<DWORD> expected = {NIM_ADD, NIM_DELETE, NIM_ADD, NIM_DELETE};
  EXPECT_EQ(shell.Messages(), expected);
  EXPECT_EQ(shell.calls[1].flags, 0u) << "a removal sends no flags";
  EXPECT_EQ(shell.calls[2].flags, 7u);
  EXPECT_EQ(shell.calls[1].id, shell.calls[0].id) << "one id for the icon's life";
  EXPECT_TRUE(tray.IsRemoved());
}

// Traced: the planned FALSE refuses Create's ADD. The first restart sends only ADD, which succeeds
// because the plan is used up. The pushed FALSE is then the next result, so it refuses the DELETE;
// the ADD after it still goes out and succeeds.
TEST_F(TrayIconTest, FailedAddStaysRemovedAndTheShellRestartTriesAgain) {
  shell.results = {FALSE};
  // SendMessageW delivers the message before it returns, so the calls are recorded by the time the
  // expectations run.
  tray.SetTaskbarCreatedMessage(::RegisterWindowMessageW(L"TaskbarCreated"));
  tray.Create(nullptr);
  EXPECT_TRUE(tray.IsRemoved());

  ::SendMessageW(tray.GetWnd(), tray.GetTaskbarCreatedMessage(), 0, 0);
  const std::vector<DWORD> expected = {NIM_ADD, NIM_ADD};
  EXPECT_EQ(shell.Messages(), expected);
  EXPECT_FALSE(tray.IsRemoved());

  // A restarted shell has forgotten the icon: the stale one is removed (the
  // shell may refuse) and the icon added again.
  shell.results.push_back(FALSE);
  ::SendMessageW(tray.GetWnd(), tray.GetTaskbarCreatedMessage(), 0, 0);
  const std::vector<DWORD> again = {NIM_ADD, NIM_ADD, NIM_DELETE, NIM_ADD};
  EXPECT_EQ(shell.Messages(), again);
  EXPECT_FALSE(tray.IsRemoved());
}

TEST_F(TrayIconTest, FailedRemovalKeepsTheIconMarkedAdded) {
  tray.Create(nullptr);
  // The plan is set after Create, so the add succeeds and only the removal is refused.
  shell.results = {FALSE};
  shell.next = 0;
  EXPECT_FALSE(tray.RemoveIcon());
  EXPECT_FALSE(tray.IsRemoved());
}

// The first OnDestroy removes the icon and destroys the hidden window, which also clears GetWnd;
// the second finds both gone and returns TRUE without another DELETE.
TEST_F(TrayIconTest, OnDestroyRemovesTheIconAndItsWindowOnce) {
  tray.Create(nullptr);
  const HWND hidden = tray.GetWnd();
  EXPECT_TRUE(tray.OnDestroy());
  EXPECT_EQ(tray.GetWnd(), nullptr);
  EXPECT_FALSE(::IsWindow(hidden));
  EXPECT_TRUE(tray.OnDestroy());
  const std::vector<DWORD> expected = {NIM_ADD, NIM_DELETE};
  EXPECT_EQ(shell.Messages(), expected) << "a second removal does nothing";
}

// The tray has no owner, so mouse callbacks have nobody to reach; timer id 1 is also ignored. Only
// Create's ADD is recorded.
TEST_F(TrayIconTest, UnknownMessagesAndCallbacksWithoutOwnerDoNothing) {
  tray.Create(nullptr);
  for (LPARAM mouse : {LPARAM{WM_LBUTTONDBLCLK}, LPARAM{WM_RBUTTONUP}, LPARAM{WM_MOUSEMOVE}}) {
    ::SendMessageW(tray.GetWnd(), CMyTrayIcon::kCallbackMessage, 0, mouse);
  }
  ::SendMessageW(tray.GetWnd(), WM_TIMER, 1, 0);
  EXPECT_EQ(shell.calls.size(), 1u);
}

// No fixture: shell is declared outside the block so it outlives the tray, whose destructor at the
// block's end sends the DELETE.
TEST(TrayIconDestructor, RemovesTheIconWhileItsWindowExists) {
  FakeShell shell;
  {
    CMyTrayIcon tray(nullptr);
    tray.SetShellNotifyForTest(shell.Fn());
    ASSERT_TRUE(tray.CreateWnd(false));
    tray.Create(nullptr);
  }
  const std::vector<DWORD> expected = {NIM_ADD, NIM_DELETE};
  EXPECT_EQ(shell.Messages(), expected);
}

// The filter functions as a test's user32 offers them: each records its
// call and answers with the planned result.
struct FilterCalls {
  // Global because the fakes are plain WINAPI functions, which cannot capture anything; each case
  // resets it.
  std::vector<std::string> names;
  HWND window = nullptr;
  UINT message = 0;
  DWORD action = 0;
  BOOL result = TRUE;
};
FilterCalls g_filter;

// A non-null extra is always refused; otherwise the planned result is returned, which lets a case
// refuse the per-window call.
BOOL WINAPI FakeFilterEx(HWND window, UINT message, DWORD action, void* extra) {
  g_filter.names.push_back("Ex");
  g_filter.window = window;
  g_filter.message = message;
  g_filter.action = action;
  return extra == nullptr ? g_filter.result : FALSE;
}

// The process-wide fake always succeeds; its flag is stored in action so both fakes can be checked
// the same way.
BOOL WINAPI FakeFilter(UINT message, DWORD flag) {
  g_filter.names.push_back("process");
  g_filter.message = message;
  g_filter.action = flag;
  return TRUE;
}

// Answers only the names it is told to offer and returns nullptr for every other name, so a case
// can stand for a system that lacks a call.
User32ProcLookup Offering(bool ex, bool old) {
  return [ex, old](const char* name) -> FARPROC {
    if (ex && std::string(name) == "ChangeWindowMessageFilterEx")
      return reinterpret_cast<FARPROC>(FakeFilterEx);
    if (old && std::string(name) == "ChangeWindowMessageFilter") return reinterpret_cast<FARPROC>(FakeFilter);
    return nullptr;
  };
}

TEST(MessageFilterTest, PrefersThePerWindowCallAndNeedsNoneOnXp) {
  // A handle the fakes only record; it is never used as a real window.
  const HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));
  const struct {
    const char* what;
    bool ex, old;
    HWND window;
    BOOL exResult;
    MessageFilterCall call;
    std::vector<std::string> names;
  } cases[] = {
      {"Windows 7 and later", true, true, window, TRUE, MessageFilterCall::kWindow, {"Ex"}},
      {"Vista", false, true, window, TRUE, MessageFilterCall::kProcess, {"process"}},
      {"XP", false, false, window, TRUE, MessageFilterCall::kNone, {}},
      {"a refused per-window call",
       true,
       true,
       window,
       FALSE,
       MessageFilterCall::kProcess,
       {"Ex", "process"}},
      {"no window", true, true, nullptr, TRUE, MessageFilterCall::kProcess, {"process"}},
  };
  // A refused per-window call falls back to the process-wide one, so both names appear. Without a
  // window the per-window call is skipped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_filter = FilterCalls();
    g_filter.result = c.exResult;
    EXPECT_EQ(c.call, AllowMessageThroughFilter(c.window, 0xC123, Offering(c.ex, c.old)));
    EXPECT_EQ(c.names, g_filter.names);
    if (c.names.empty()) continue;
    EXPECT_EQ(0xC123u, g_filter.message);
    EXPECT_EQ(1u, g_filter.action) << "MSGFLT_ALLOW and MSGFLT_ADD are both 1";
  }
  g_filter = FilterCalls();
  // With message 0 nothing is called and kNone comes back.
  EXPECT_EQ(MessageFilterCall::kNone, AllowMessageThroughFilter(window, 0, Offering(true, true)));
  EXPECT_TRUE(g_filter.names.empty()) << "no registered message, nothing to let through";
}

// The registered message goes to the tray's own hidden window through the per-window call when the
// lookup offers it.
TEST_F(TrayIconTest, TheShellRestartMessageIsRegisteredAndLetThroughToItsWindow) {
  g_filter = FilterCalls();
  tray.SetFilterLookupForTest(Offering(true, true));
  tray.ListenForTaskbarCreated();
  EXPECT_EQ(::RegisterWindowMessageW(L"TaskbarCreated"), tray.GetTaskbarCreatedMessage());
  EXPECT_EQ(MessageFilterCall::kWindow, tray.GetTaskbarFilterCall());
  EXPECT_EQ(std::vector<std::string>{"Ex"}, g_filter.names);
  EXPECT_EQ(tray.GetWnd(), g_filter.window);
  EXPECT_EQ(tray.GetTaskbarCreatedMessage(), g_filter.message);
}

TEST(TrayIconTip, LongTipsAreCutTo126Characters) {
  struct Case {
    size_t length;
    size_t kept;
  };
  // At most 126 characters are kept: 127 and 300 become 126, while 125, 126 and 0 stay as they
  // are.
  for (const Case& c : {Case{0, 0}, Case{125, 125}, Case{126, 126}, Case{127, 126}, Case{300, 126}}) {
    SCOPED_TRACE(c.length);
    const std::wstring tip(c.length, L'x');
    EXPECT_EQ(CMyTrayIcon::CutTip(tip), tip.substr(0, c.kept));
  }
}

}  // namespace
