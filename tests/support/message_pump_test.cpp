// The tests' message pump: what each rule does with a WM_QUIT, and where a
// pump that waits for a condition stops.
#include "tests/support/message_pump.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// In the WM_APP range, so it cannot clash with system messages sent to the window.
constexpr UINT kTick = WM_APP + 1;
constexpr wchar_t kClassName[] = L"message_pump_test";

// A message-only window that counts the ticks dispatched to it.
class TickWindow {
 public:
  TickWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    ::RegisterClassW(&wc);
    // HWND_MESSAGE makes a message-only window: never shown, but it takes posted messages.
    m_wnd = ::CreateWindowW(kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // The count is static and shared across cases, so each new window starts it again at 0.
    s_ticks = 0;
  }
  ~TickWindow() { ::DestroyWindow(m_wnd); }
  TickWindow(const TickWindow&) = delete;
  TickWindow& operator=(const TickWindow&) = delete;

  HWND wnd() const { return m_wnd; }
  void PostTick() const { ::PostMessageW(m_wnd, kTick, 0, 0); }
  static int ticks() { return s_ticks; }

 private:
  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kTick) ++s_ticks;
    return ::DefWindowProcW(wnd, msg, wParam, lParam);
  }

  HWND m_wnd = nullptr;
  // Static because Proc is a static callback with no object to reach.
  static int s_ticks;
};

int TickWindow::s_ticks = 0;

// Empties the queue undispatched: the ticks left and the code of a WM_QUIT
// among them (-1 for none).
struct Left {
  int ticks = 0;
  int quitCode = -1;
};
Left TakeWhatIsLeft() {
  Left left;
  MSG msg;
  // PM_REMOVE without dispatching, so ticks are counted here without reaching Proc and raising
  // s_ticks.
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == kTick) ++left.ticks;
    if (msg.message == WM_QUIT) left.quitCode = static_cast<int>(msg.wParam);
  }
  return left;
}

TEST(MessagePump, EachRuleDoesWhatItSaysWithAQuitBetweenTwoMessages) {
  struct Case {
    QuitMessage rule;
    PumpEnd end;
    int dispatched;
    int ticksLeft;
    int quitCodeLeft;
  };
  const Case cases[] = {
      {QuitMessage::kEndsPump, PumpEnd::kQuit, 1, 1, -1},
      {QuitMessage::kStaysQueued, PumpEnd::kQuit, 1, 1, 7},
      {QuitMessage::kDropped, PumpEnd::kQueueEmpty, 2, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rule));
    TickWindow window;
    ASSERT_NE(window.wnd(), nullptr);
    // Drains whatever is already queued, so only the three messages posted next are counted.
    TakeWhatIsLeft();
    window.PostTick();
    // The queue now holds tick, WM_QUIT with code 7, tick.
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_QUIT, 7, 0));
    window.PostTick();

    // kEndsPump dispatches one tick and consumes the quit, leaving one tick. kStaysQueued does the
    // same but re-posts the quit with 7. kDropped dispatches both ticks and reports an empty
    // queue.
    EXPECT_EQ(c.end, PumpPending(c.rule));
    EXPECT_EQ(c.dispatched, TickWindow::ticks());
    const Left left = TakeWhatIsLeft();
    EXPECT_EQ(c.ticksLeft, left.ticks);
    EXPECT_EQ(c.quitCodeLeft, left.quitCode);
  }
}

TEST(MessagePump, AWaitForAConditionStopsAtTheMessageThatMetIt) {
  TickWindow window;
  ASSERT_NE(window.wnd(), nullptr);
  TakeWhatIsLeft();
  for (int i = 0; i < 3; ++i) window.PostTick();

  // `done` is asked after each dispatch, so the pump stops right after the second tick and the
  // third tick stays queued.
  EXPECT_EQ(PumpEnd::kDone, PumpUntil([] { return TickWindow::ticks() == 2; }, 5000, QuitMessage::kDropped));
  EXPECT_EQ(1, TakeWhatIsLeft().ticks);
}

TEST(MessagePump, AQuitEndsTheWaitForIt) {
  TakeWhatIsLeft();
  ::PostQuitMessage(3);
  EXPECT_TRUE(PumpUntilQuit(5000));
  // The pump took the quit itself, so none is left for TakeWhatIsLeft to find.
  EXPECT_EQ(-1, TakeWhatIsLeft().quitCode);
}

}  // namespace
}  // namespace testsupport
