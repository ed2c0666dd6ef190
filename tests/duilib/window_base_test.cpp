// The window base and the paint manager's window duties: binding before
// WM_CREATE, WM_CLOSE reaching the default procedure, centring, the message
// loop with its pre-translation, the exception boundary of the window
// procedure, and the monitor DPI query.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

using namespace DuiLib;
using uikit_test::TestWindow;

namespace {

class BindingWindow : public CWindowWnd {
 public:
  LPCTSTR GetWindowClassName() const override { return L"UikitBindingWindow"; }
  // WM_NCCREATE comes before WM_CREATE. Seeing both here, with m_hWnd already set at WM_CREATE,
  // shows the object is bound to the handle during creation.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CREATE) handleAtCreate = m_hWnd;
    if (msg == WM_NCCREATE) sawNcCreate = true;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  HWND handleAtCreate = nullptr;
  bool sawNcCreate = false;
};

TEST(WindowBaseTest, TheObjectIsBoundBeforeWmCreate) {
  BindingWindow window;
  HWND hwnd = window.Create(nullptr, L"binding", WS_POPUP, 0);
  ASSERT_NE(nullptr, hwnd);
  EXPECT_TRUE(window.sawNcCreate);
  EXPECT_EQ(hwnd, window.handleAtCreate);
  EXPECT_EQ(hwnd, window.GetHWND());
  ::DestroyWindow(hwnd);
  // Destroying the window unbinds the object, so GetHWND gives null afterwards.
  EXPECT_EQ(nullptr, window.GetHWND());
}

TEST(WindowBaseTest, CloseGoesThroughToTheDefaultProcedure) {
  uikit_test::UseSkinFolder();
  TestWindow window(L"test_window.xml");
  ASSERT_TRUE(window.Open());
  HWND hwnd = window.GetHWND();
  LRESULT result = 0;
  // The paint manager does not handle WM_CLOSE, so TestWindow passes it on to the base class and
  // the default procedure. There, closing destroys the window.
  EXPECT_FALSE(window.pm.MessageHandler(WM_CLOSE, 0, 0, result));
  window.Close();
  EXPECT_TRUE(::IsWindow(hwnd));  // posted, not yet handled
  uikit_test::PumpMessages();
  EXPECT_TRUE(window.sawClose);
  EXPECT_FALSE(::IsWindow(hwnd));
  // Destruction calls OnFinalMessage exactly once.
  EXPECT_EQ(1, window.finalMessages);
}

TEST(WindowBaseTest, CentresOnTheWorkArea) {
  uikit_test::UseSkinFolder();
  TestWindow window(L"test_window.xml");
  ASSERT_TRUE(window.Open());
  window.CenterWindow();
  RECT rc;
  ::GetWindowRect(window.GetHWND(), &rc);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(window.GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  // Twice each centre is compared (the sum of both edges), which avoids halving. A difference of 1
  // allows for odd sizes that cannot centre exactly.
  EXPECT_LE(std::abs((rc.left + rc.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((rc.top + rc.bottom) - (work.top + work.bottom)), 1);
}

class SwallowFilter : public IMessageFilterUI {
 public:
  explicit SwallowFilter(UINT swallowed) : m_swallowed(swallowed) {}
  // Returning true takes the message out before it is dispatched, so the window never sees it.
  bool PreMessage(const MSG& msg) override { return msg.message == m_swallowed; }

 private:
  UINT m_swallowed;
};

class CountingWindow : public CWindowWnd {
 public:
  LPCTSTR GetWindowClassName() const override { return L"UikitCountingWindow"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Messages are stored as offsets from WM_APP, so WM_APP+1 is recorded as 1.
    if (msg >= WM_APP) seen.push_back(msg - WM_APP);
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  std::vector<UINT> seen;
};

TEST(WindowBaseTest, MessageLoopRunsUntilQuitAndHonoursPreTranslation) {
  CountingWindow window;
  ASSERT_NE(nullptr, window.Create(nullptr, L"loop", WS_POPUP, 0));
  SwallowFilter filter(WM_APP + 2);
  CPaintManagerUI::AddPreMessageFilter(&filter);
  window.PostMessage(WM_APP + 1);
  window.PostMessage(WM_APP + 2);
  window.PostMessage(WM_APP + 3);
  ::PostQuitMessage(0);
  // WM_QUIT is retrieved only after the posted messages. The predicate accepts that quit, and
  // WM_APP+2 is swallowed by the filter, which leaves {1,3}.
  EXPECT_TRUE(CPaintManagerUI::MessageLoop([] { return true; }));
  // Filters are registered on the class, not on a window, so this one is removed before it goes
  // out of scope.
  CPaintManagerUI::RemovePreMessageFilter(&filter);
  EXPECT_EQ((std::vector<UINT>{1, 3}), window.seen);
  ::DestroyWindow(window.GetHWND());
}

// A WM_QUIT that comes before the program has begun its quit (another
// program posted it, to a window or to the thread) is ignored; the one
// after ends the loop.
class QuittingWindow : public CWindowWnd {
 public:
  LPCTSTR GetWindowClassName() const override { return L"UikitQuittingWindow"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // WM_APP marks the start of the program's own quit. It sets the flag the loop's predicate
    // reads, then posts the quit that should end the loop.
    if (msg == WM_APP) {
      seen.push_back(msg);
      quitBegun = true;
      ::PostQuitMessage(0);
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  std::vector<UINT> seen;
  bool quitBegun = false;
};

TEST(WindowBaseTest, MessageLoopIgnoresAQuitBeforeTheProgramsQuit) {
  QuittingWindow window;
  ASSERT_NE(nullptr, window.Create(nullptr, L"loop", WS_POPUP, 0));
  // Posted ones keep their order: both quits come before the message that
  // begins the program's quit.
  ASSERT_TRUE(window.PostMessage(WM_QUIT));
  ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_QUIT, 0, 0));
  window.PostMessage(WM_APP);
  // Both early quits reach the loop while quitBegun is false and are ignored. The quit posted from
  // WM_APP finds it true and ends the loop.
  EXPECT_TRUE(CPaintManagerUI::MessageLoop([&] { return window.quitBegun; }));
  EXPECT_EQ((std::vector<UINT>{WM_APP}), window.seen) << "an early WM_QUIT ended the loop";
  ::DestroyWindow(window.GetHWND());
}

// Throws from the chosen message; every other message answers 7 (the
// default procedure would give 0, which could not tell the two apart).
class ThrowingWindow : public CWindowWnd {
 public:
  enum class Throw { kStdException, kAnythingElse };
  ThrowingWindow(UINT failing, Throw what) : m_failing(failing), m_what(what) {}
  LPCTSTR GetWindowClassName() const override { return L"UikitThrowingWindow"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == m_failing) {
      if (m_what == Throw::kStdException) throw std::runtime_error("handler failed");
      throw 42;
    }
    // 7 distinguishes a handled app message from the 0 that a caught exception yields.
    if (msg >= WM_APP) return 7;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  void OnFinalMessage(HWND window) override { finalWindow = window; }
  HWND finalWindow = nullptr;

 private:
  UINT m_failing;
  Throw m_what;
};

TEST(WindowBaseTest, AFailingMessageAnswersZeroAndTheWindowGoesOn) {
  for (const ThrowingWindow::Throw what :
       {ThrowingWindow::Throw::kStdException, ThrowingWindow::Throw::kAnythingElse}) {
    ThrowingWindow window(WM_APP + 1, what);
    HWND hwnd = window.Create(nullptr, L"throwing", WS_POPUP, 0);
    ASSERT_NE(nullptr, hwnd);
    // A throwing message answers 0, and the next message still answers 7, so the window goes on
    // working. Destroying it still reaches OnFinalMessage.
    EXPECT_EQ(0, window.SendMessage(WM_APP + 1));
    EXPECT_EQ(7, window.SendMessage(WM_APP + 2));
    ::DestroyWindow(hwnd);
    EXPECT_EQ(hwnd, window.finalWindow);
  }
}

TEST(WindowBaseTest, AFailingLastMessageStillDetachesTheObject) {
  // The throw comes from WM_NCDESTROY, the window's last message. The object must still be
  // detached and given its final message.
  ThrowingWindow window(WM_NCDESTROY, ThrowingWindow::Throw::kStdException);
  HWND hwnd = window.Create(nullptr, L"throwing", WS_POPUP, 0);
  ASSERT_NE(nullptr, hwnd);
  ::DestroyWindow(hwnd);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(nullptr, window.GetHWND());
  EXPECT_EQ(hwnd, window.finalWindow);
}

TEST(WindowBaseTest, MonitorDpiIsKnown) {
  // The DPI of the monitor holding (1,1) must fall within the range 72 to 480 that this test
  // accepts.
  const int dpi = CDPI::GetMonitorDPI(POINT{1, 1});
  EXPECT_GE(dpi, 72);
  EXPECT_LE(dpi, 480);
}

}  // namespace
