// The hidden-window base: class names, both kinds of window, the handler
// seeing messages only while attached, the default procedure's result, and
// the class registration bookkeeping.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/vorn_wnd_msg_processor.h"
#include "tests/support/message_pump.h"

namespace {

constexpr UINT kPing = WM_APP + 7;

class Processor : public VornWndMsgProcessor {
 public:
  void OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(msg);
    if (msg == kPing) lastPing = wParam;
  }
  bool Saw(UINT msg) const { return std::find(messages.begin(), messages.end(), msg) != messages.end(); }
  std::vector<UINT> messages;
  WPARAM lastPing = 0;
};

void Pump() { testsupport::PumpPending(testsupport::QuitMessage::kDropped); }

// Throws on kPing; counts the failures it hears of.
class ThrowingProcessor : public VornWndMsgProcessor {
 public:
  void OnRecvWndMsg(HWND, UINT msg, WPARAM, LPARAM) override {
    if (msg == kPing) throw std::runtime_error("handler failed");
  }
  void OnMessageFailed(UINT msg) override { failed.push_back(msg); }
  std::vector<UINT> failed;
};

TEST(VornWndMsgProcessorTest, ClassNamesAreUniquePerInstance) {
  Processor a;
  auto b = std::make_unique<Processor>();  // on the heap: above 4 GB in the x64 test build
  const std::wstring prefix = L"_VORN_WND_CLASS_";
  for (const Processor* p : {&a, b.get()}) {
    const std::wstring& name = p->GetClassName();
    ASSERT_EQ(0u, name.find(prefix)) << name.c_str();
    const size_t split = name.find(L'_', prefix.size());
    ASSERT_NE(std::wstring::npos, split);
    EXPECT_NE(0u, std::stoul(name.substr(prefix.size(), split - prefix.size())) + 1);  // a tick count
    // The class-name member's address, signed, at the target's full width.
    const std::wstring address = std::to_wstring(reinterpret_cast<intptr_t>(&p->GetClassName()));
    EXPECT_EQ(address, name.substr(split + 1));
  }
  EXPECT_NE(a.GetClassName(), b->GetClassName());
  EXPECT_EQ(nullptr, a.GetWnd());
  EXPECT_FALSE(a.IsClassRegistered());
}

TEST(VornWndMsgProcessorTest, OwnClassWindowIsHiddenAndDeliversPostedMessages) {
  Processor p;
  ASSERT_TRUE(p.CreateWnd(false));
  ASSERT_TRUE(::IsWindow(p.GetWnd()));
  EXPECT_TRUE(p.IsClassRegistered());
  EXPECT_FALSE(::IsWindowVisible(p.GetWnd()));
  wchar_t cls[128] = {};
  ::GetClassNameW(p.GetWnd(), cls, 128);
  EXPECT_EQ(p.GetClassName(), cls);
  RECT rc;
  ::GetWindowRect(p.GetWnd(), &rc);
  EXPECT_EQ(0, rc.right - rc.left);
  // Messages of the creation came before the object was attached.
  EXPECT_FALSE(p.Saw(WM_CREATE));
  ::PostMessageW(p.GetWnd(), kPing, 42, 0);
  Pump();
  EXPECT_EQ(42u, p.lastPing);
  EXPECT_TRUE(p.Uninitialize());
  EXPECT_EQ(nullptr, p.GetWnd());
}

TEST(VornWndMsgProcessorTest, TheDefaultProcedureStillRunsAndDecidesTheResult) {
  Processor p;
  ASSERT_TRUE(p.CreateWnd(false));
  EXPECT_TRUE(::SendMessageW(p.GetWnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"hello")));
  EXPECT_TRUE(p.Saw(WM_SETTEXT));
  wchar_t text[16] = {};
  ::GetWindowTextW(p.GetWnd(), text, 16);
  EXPECT_STREQ(L"hello", text);
  EXPECT_EQ(0, ::SendMessageW(p.GetWnd(), kPing, 1, 0));
  p.Uninitialize();
}

TEST(VornWndMsgProcessorTest, NothingReachesTheHandlerDuringOrAfterUninitialize) {
  Processor p;
  ASSERT_TRUE(p.CreateWnd(false));
  HWND wnd = p.GetWnd();
  p.messages.clear();
  ASSERT_TRUE(p.Uninitialize());
  EXPECT_FALSE(p.Saw(WM_DESTROY));
  EXPECT_FALSE(::IsWindow(wnd));
  EXPECT_FALSE(p.Uninitialize());  // no window left to destroy
}

TEST(VornWndMsgProcessorTest, TheOwnerPropertyServesWhenUserDataIsEmpty) {
  Processor p;
  ASSERT_TRUE(p.CreateWnd(false));
  HWND wnd = p.GetWnd();
  // The state a window is left in when storing the owner in its user data failed.
  ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
  ASSERT_TRUE(::SetPropW(wnd, L"wnd_class", static_cast<HANDLE>(&p)));
  ::PostMessageW(wnd, kPing, 9, 0);
  Pump();
  EXPECT_EQ(9u, p.lastPing);
  p.messages.clear();
  ASSERT_TRUE(p.Uninitialize());
  EXPECT_FALSE(p.Saw(WM_DESTROY)) << "the property must be cleared before the window goes";
}

TEST(VornWndMsgProcessorTest, StaticWindowIsTakenOverAndReusedOnASecondCall) {
  Processor p;
  ASSERT_TRUE(p.CreateWnd(true));
  HWND first = p.GetWnd();
  wchar_t cls[32] = {}, title[128] = {};
  ::GetClassNameW(first, cls, 32);
  ::GetWindowTextW(first, title, 128);
  EXPECT_EQ(0, _wcsicmp(L"static", cls));
  EXPECT_EQ(p.GetClassName(), title);
  EXPECT_FALSE(p.IsClassRegistered());
  EXPECT_FALSE(::IsWindowVisible(first));
  ASSERT_TRUE(p.CreateWnd(true));
  EXPECT_EQ(first, p.GetWnd());
  ::PostMessageW(p.GetWnd(), kPing, 7, 0);
  Pump();
  EXPECT_EQ(7u, p.lastPing);
  EXPECT_TRUE(p.Uninitialize());
}

TEST(VornWndMsgProcessorTest, DestructorRemovesWindowAndClass) {
  HWND wnd = nullptr;
  std::wstring name;
  {
    Processor p;
    ASSERT_TRUE(p.CreateWnd(false));
    wnd = p.GetWnd();
    name = p.GetClassName();
  }
  EXPECT_FALSE(::IsWindow(wnd));
  WNDCLASSEXW wc = {sizeof(wc)};
  EXPECT_FALSE(::GetClassInfoExW(nullptr, name.c_str(), &wc));
}

TEST(VornWndMsgProcessorTest, AFailedRegistrationStillMarksTheClassRegistered) {
  Processor p;
  // Someone else already holds the name: registration fails, creation uses that class.
  WNDCLASSEXW wc = {sizeof(wc)};
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.lpszClassName = p.GetClassName().c_str();
  ASSERT_TRUE(::RegisterClassExW(&wc));
  EXPECT_TRUE(p.CreateWnd(false));
  EXPECT_TRUE(p.IsClassRegistered());
  EXPECT_TRUE(p.Uninitialize());
}

// Only the owner destroys its hidden window: a close from outside (a task
// manager closes every top-level window of the process) leaves it, on both
// kinds of window, and what it posts still arrives.
TEST(VornWndMsgProcessorTest, ACloseFromOutsideLeavesTheWindow) {
  for (bool subclassStatic : {false, true}) {
    SCOPED_TRACE(subclassStatic ? "static" : "own class");
    Processor p;
    ASSERT_TRUE(p.CreateWnd(subclassStatic));
    HWND wnd = p.GetWnd();
    ::PostMessageW(wnd, WM_CLOSE, 0, 0);
    ::SendMessageW(wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    ASSERT_TRUE(::IsWindow(wnd));
    EXPECT_TRUE(p.Saw(WM_CLOSE)) << "the owner still hears it";
    ::PostMessageW(wnd, kPing, 5, 0);
    Pump();
    EXPECT_EQ(5u, p.lastPing);
    EXPECT_TRUE(p.Uninitialize());
    EXPECT_FALSE(::IsWindow(wnd));
  }
}

TEST(VornWndMsgProcessorTest, AHandlerThatThrowsIsReportedToTheOwner) {
  ThrowingProcessor p;
  ASSERT_TRUE(p.CreateWnd(false));
  ::PostMessageW(p.GetWnd(), kPing, 0, 0);
  ::PostMessageW(p.GetWnd(), WM_APP, 0, 0);
  Pump();
  EXPECT_EQ(p.failed, std::vector<UINT>{kPing}) << "only the message whose handler threw";
  p.Uninitialize();
}

}  // namespace
