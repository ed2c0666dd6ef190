// The login state panels in a real host window: each is opened from the
// registry, shown, walked through its states and clicked.
#include <gtest/gtest.h>

#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>

#include <memory>
#include <string>
#include <vector>

#include "app/player_start.h"
#include "app/ui_seams.h"
#include "common/com_owners.h"
#include "common/logger.h"
#include "tests/ui/login_host.h"
#include "ui/login_fail.h"
#include "ui/pict_check.h"

namespace ui_test {
namespace {

// This is this file's own collector; the same rule holds: set g_logLines before installing the
// sink, and clear it only after removing the sink.
std::vector<std::wstring>* g_logLines = nullptr;
void KeepLogLine(const wchar_t* line) { g_logLines->push_back(line); }

// The site of a hosted browser, as the browser object reaches it.
template <class T>
ComPtr<T> BrowserSite(DuiLib::CWebBrowserUI* browser, REFIID iid) {
  // A chain from IWebBrowser2 to IOleObject, its client site, then the requested interface. A
  // failed step leaves the returned pointer empty, so callers test get().
  ComPtr<IOleObject> object;
  ComPtr<IOleClientSite> site;
  ComPtr<T> out;
  if (browser->GetWebBrowser2() != nullptr &&
      SUCCEEDED(browser->GetWebBrowser2()->QueryInterface(IID_IOleObject,
                                                          reinterpret_cast<void**>(object.out()))) &&
      SUCCEEDED(object->GetClientSite(site.out()))) {
    // This query's result is not checked: on failure, out stays empty.
    site->QueryInterface(iid, reinterpret_cast<void**>(out.out()));
  }
  return out;
}

// The page's window.external of a hosted browser, as its script reaches it.
ComPtr<IDispatch> PageExternal(DuiLib::CWebBrowserUI* browser) {
  // The site's IDocHostUIHandler hands out the object that page script reaches as window.external.
  ComPtr<IDispatch> external;
  ComPtr<IDocHostUIHandler> host = BrowserSite<IDocHostUIHandler>(browser, IID_IDocHostUIHandler);
  if (host.get() != nullptr) host->GetExternal(external.out());
  return external;
}

// Show(true) starts on the scanning text. OnRiskFound, OnScanFinished and OnScanning each replace
// SCCTips, and Show's JSON text is never read.
TEST_F(LoginHostTest, SecurityCheckShowsTheScanStates) {
  auto check = OpenSub<ISubWnd>(kSubWndSecurityCheck);
  ASSERT_NE(nullptr, check);
  EXPECT_FALSE(Visible(L"SecurityCheckCtn"));
  check->Show(true, "");
  EXPECT_TRUE(Visible(L"SecurityCheckCtn"));
  EXPECT_EQ(L"安全扫描中...", Text(L"SCCTips"));
  check->OnRiskFound();
  EXPECT_EQ(L"发现本地存在风险！", Text(L"SCCTips"));
  check->OnScanFinished();
  EXPECT_EQ(L"安全扫描已结束", Text(L"SCCTips"));
  check->Show(true, R"({"tips":"x"})");  // a text is not read: the last state stays
  EXPECT_EQ(L"安全扫描已结束", Text(L"SCCTips"));
  check->OnScanning();
  EXPECT_EQ(L"安全扫描中...", Text(L"SCCTips"));
  check->Show(false, "");
  EXPECT_FALSE(Visible(L"SecurityCheckCtn"));
}

TEST_F(LoginHostTest, LoginingOnlyShowsAndHidesItsPanel) {
  auto logining = OpenSub<ISubWnd>(kSubWndLogining);
  // Text that is not JSON is accepted; this panel reads no text.
  logining->Show(true, "not json");
  EXPECT_TRUE(Visible(L"LoginingCtn"));
  logining->Show(false, "");
  EXPECT_FALSE(Visible(L"LoginingCtn"));
}

TEST_F(LoginHostTest, LoginFailShowsTheReasonAndRetriesThroughTheHost) {
  auto fail = OpenSub<ISubWnd>(kSubWndLoginFail);
  // The reason is built from err_code and err_msg, as LoginFailTipsText shows below.
  fail->Show(true, R"({"err_code":1001,"err_msg":"busy"})");
  EXPECT_TRUE(Visible(L"LoginFailCtn"));
  EXPECT_EQ(L"登录失败，错误码:1001。\nbusy", Text(L"LFCTips"));
  // A click on the label gives no retry; only LFCRetry does, once per click.
  ClickOn(L"LFCTips");  // not a button
  EXPECT_EQ(0, calls.retries);
  ClickOn(L"LFCRetry");
  ClickOn(L"LFCRetry");
  EXPECT_EQ(2, calls.retries);
  fail->Show(false, "");
  EXPECT_FALSE(Visible(L"LoginFailCtn"));
  // Hiding puts back the plain text, so a later Show without a reason shows no stale code.
  EXPECT_EQ(L"登录失败，请重试。", Text(L"LFCTips"));
}

// Code and message are used only when the JSON is an object whose err_code is an integer and whose
// err_msg is a string. Zero and "" still count. "1001" as a string, 10.5, a number message, an
// array or broken text give the plain line.
TEST(LoginFailTextTest, CodeAndMessageOnlyWhenBothAreUsable) {
  const std::string plain = "登录失败，请重试。";
  const struct {
    const char* json;
    std::string expected;
  } cases[] = {
      {R"({"err_code":1001,"err_msg":"busy"})", "登录失败，错误码:1001。\nbusy"},
      {R"({"err_code":-7,"err_msg":"服务器忙"})", "登录失败，错误码:-7。\n服务器忙"},
      {R"({"err_code":0,"err_msg":""})", "登录失败，错误码:0。\n"},
      {R"({"err_code":"1001","err_msg":"busy"})", plain},
      {R"({"err_code":1001})", plain},
      {R"({"err_msg":"busy"})", plain},
      {R"({"err_code":10.5,"err_msg":"busy"})", plain},
      {R"({"err_code":1001,"err_msg":7})", plain},
      {R"([1001,"busy"])", plain},
      {"{broken", plain},
      {"", plain},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, LoginFailTipsText(c.json)) << c.json;
}

TEST_F(LoginHostTest, PictCheckSendsItsBrowserOnlyToWebAddresses) {
  auto pict = OpenSub<CPictCheck>(kSubWndPictCheck);
  ASSERT_NE(nullptr, pict);
  auto* browser = static_cast<DuiLib::CWebBrowserUI*>(Control(L"PCCBrowser"));
  // The browser is created at once, not delayed, and sends its events to the panel.
  EXPECT_FALSE(browser->IsDelayCreate());
  EXPECT_EQ(pict.get(), browser->GetWebBrowserEventHandler());
  EXPECT_EQ(L"about:blank", browser->GetUrl());
  // Hidden here, so that any later visibility comes from one of the following Show calls.
  browser->SetVisible(false);  // to see which shows bring it up

  // A number is not text: there is no navigation, and the browser stays hidden.
  pict->Show(true, R"({"new_pic_url":12})");  // no text: the browser stays
  EXPECT_TRUE(Visible(L"PictCheckCtn"));
  EXPECT_EQ(L"about:blank", browser->GetUrl());
  EXPECT_FALSE(browser->IsVisible());

  // The "j" delimiter is needed because the JSON contains `)"`, which would end a plain R"( ... )"
  // literal.
  pict->Show(true, R"j({"new_pic_url":"javascript:alert(1)"})j");
  pict->Show(true, R"({"new_pic_url":"file:///C:/Windows/win.ini"})");
  EXPECT_EQ(L"about:blank", browser->GetUrl());
  EXPECT_FALSE(browser->IsVisible());

  pict->Show(true, R"({"new_pic_url":"https://check.example/pic?id=5&t=验证"})");
  // The query and the non-ASCII characters reach the browser unchanged, and only this accepted
  // address makes it visible.
  EXPECT_EQ(L"https://check.example/pic?id=5&t=验证", browser->GetUrl());
  EXPECT_TRUE(browser->IsVisible());
  EXPECT_TRUE(Visible(L"PictCheckCtn"));
  pict->Show(false, "");
  EXPECT_FALSE(Visible(L"PictCheckCtn"));
}

TEST_F(LoginHostTest, PictCheckButtonsCloseTheCheckOrOpenTheSecurityPage) {
  auto pict = OpenSub<CPictCheck>(kSubWndPictCheck);
  std::vector<std::wstring> opened;
  // The link reaches the seam, not the desktop shell's start as the player.
  SetLinkedTokenProbeForTest([] { return false; });
  // The handler records verb, file and show value in place of a real process start.
  SetStartProcessHandlerForTest(
      [&](HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, int show) {
        opened.push_back(std::wstring(verb) + L" " + file + L" " + std::to_wstring(show));
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
      });
  pict->Show(true, "");
  ClickOn(L"PCCSetProtect");
  // Both seams are reset before any check, so a failed expectation cannot leave them set for later
  // tests.
  SetStartProcessHandlerForTest(nullptr);
  SetLinkedTokenProbeForTest(nullptr);
  // The one start is "open" of the security URL with show value 1. It does not close the check.
  EXPECT_EQ(std::vector<std::wstring>{L"open " + std::wstring(kAccountSecurityUrl) + L" 1"}, opened);
  EXPECT_EQ(0, calls.pictCheckClosed);
  ClickOn(L"PCCCancel");
  ClickOn(L"PCCOK");
  // Cancel and OK each report one close to the host.
  EXPECT_EQ(2, calls.pictCheckClosed);
  EXPECT_TRUE(IsWebAddress(kAccountSecurityUrl));
}

TEST_F(LoginHostTest, PictCheckGetsThePagesScriptCallsWithoutLoggingTheTicketAndDetachesWhenGone) {
  // The browser is a COM object of this thread; COM stays up for the rest of the process.
  static ScopedComInit* const com = new ScopedComInit;
  ASSERT_TRUE(com->succeeded());
  auto pict = OpenSub<CPictCheck>(kSubWndPictCheck);
  ASSERT_NE(nullptr, pict);
  auto* browser = static_cast<DuiLib::CWebBrowserUI*>(Control(L"PCCBrowser"));
  ASSERT_TRUE(browser->IsBrowserCreated());
  // The browser's window follows the panel.
  HWND page = browser->GetBrowserWindow();
  ASSERT_NE(nullptr, page);
  // The layout pass is needed before reading visibility after Show(true). Hiding needs no layout
  // pass.
  window.pm.UpdateLayout();
  EXPECT_FALSE(::IsWindowVisible(page));
  pict->Show(true, "");
  window.pm.UpdateLayout();
  EXPECT_TRUE(::IsWindowVisible(page));
  pict->Show(false, "");
  EXPECT_FALSE(::IsWindowVisible(page));

  ComPtr<IDispatch> external = PageExternal(browser);
  ASSERT_NE(nullptr, external.get());

  LPOLESTR name = const_cast<LPOLESTR>(L"onTicket");
  DISPID id = 0;
  // onTicket must be a name the external object knows, or this lookup fails.
  ASSERT_EQ(S_OK, external->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
  ScopedVariant ticket;
  V_VT(ticket.get()) = VT_BSTR;
  V_BSTR(ticket.get()) = SysAllocString(L"secret-ticket-42");
  // One positional argument and no named ones.
  DISPPARAMS args = {ticket.get(), nullptr, 1, 0};
  std::vector<std::wstring> lines;
  g_logLines = &lines;
  SetDebugSinkForTest(&KeepLogLine);
  EXPECT_EQ(S_OK, external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &args, nullptr, nullptr, nullptr));
  SetDebugSinkForTest(nullptr);
  g_logLines = nullptr;
  // The call leaves exactly one line: the command name, without the ticket value.
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::wstring::npos, lines[0].find(L"[PictCheck]OnJsCallback, cmd:onTicket")) << lines[0];
  EXPECT_EQ(std::wstring::npos, lines[0].find(L"secret")) << lines[0];

  // The panel goes, the control stays in the host: it no longer calls the panel.
  EXPECT_EQ(pict.get(), browser->GetWebBrowserEventHandler());
  pict.reset();
  sub.reset();
  // With both the test's pict and the fixture's sub released, the control's handler is cleared
  // even though the control itself stays.
  EXPECT_EQ(nullptr, browser->GetWebBrowserEventHandler());
  // The page's external object outlives the panel. A later script call still succeeds and must not
  // reach the freed panel.
  EXPECT_EQ(S_OK, external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &args, nullptr, nullptr, nullptr));
}

// The lines a navigation event leaves in the log.
std::vector<std::wstring> LinesOfANavigationEvent(IDispatch* sink) {
  // IDispatch passes arguments last first: args[0] is the URL by reference, and args[1] is an
  // empty first argument. url keeps ownership of the string.
  ScopedVariant url;
  V_VT(url.get()) = VT_BSTR;
  V_BSTR(url.get()) = SysAllocString(L"https://check.example/next");
  VARIANT args[2];
  VariantInit(&args[1]);
  V_VT(&args[0]) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&args[0]) = url.get();
  DISPPARAMS params = {args, nullptr, 2, 0};
  std::vector<std::wstring> lines;
  g_logLines = &lines;
  SetDebugSinkForTest(&KeepLogLine);
  // The call's result is ignored; only the log lines count.
  sink->Invoke(DISPID_NAVIGATECOMPLETE2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  SetDebugSinkForTest(nullptr);
  g_logLines = nullptr;
  return lines;
}

// The six orders are every permutation of the three teardown steps. Each order gets its own
// window, host and panel.
TEST_F(LoginHostTest, TheBrowserNeverCallsAPictCheckThatIsGoneWhateverGoesFirst) {
  static ScopedComInit* const com = new ScopedComInit;
  ASSERT_TRUE(com->succeeded());
  enum Step { kHost, kPanel, kWindow };
  const wchar_t* const kStepNames[] = {L"host", L"panel", L"window"};
  const std::vector<Step> orders[] = {
      {kHost, kPanel, kWindow}, {kPanel, kHost, kWindow}, {kHost, kWindow, kPanel},
      {kWindow, kHost, kPanel}, {kWindow, kPanel, kHost}, {kPanel, kWindow, kHost},
  };
  for (const std::vector<Step>& order : orders) {
    std::wstring orderText;
    // The order is named in SCOPED_TRACE, so a failure shows which permutation broke.
    for (Step step : order) orderText += std::wstring(kStepNames[step]) + L" ";
    SCOPED_TRACE(testing::Message() << orderText);
    auto ownWindow = std::make_unique<uikit_test::TestWindow>(L"UILoginHost.xml");
    ASSERT_TRUE(ownWindow->Open());
    auto ownHost = std::make_shared<TestHost>(&ownWindow->pm, &calls);
    RegisterLoginSubWnds();
    std::shared_ptr<ISubWnd> panel = CreateSubWnd(kSubWndPictCheck);
    ASSERT_NE(nullptr, panel);
    panel->Init(ownHost);
    auto* browser = static_cast<DuiLib::CWebBrowserUI*>(ownWindow->pm.FindControl(L"PCCBrowser"));
    // The site as the browser's event sink. The ComPtr keeps it callable after the window is gone.
    ComPtr<IDispatch> sink = BrowserSite<IDispatch>(browser, DIID_DWebBrowserEvents2);
    ASSERT_NE(nullptr, sink.get());
    // One line before any teardown proves events reach the panel, so an empty result later means
    // the panel is detached.
    ASSERT_EQ(1u, LinesOfANavigationEvent(sink.get()).size());  // the panel hears its browser

    bool panelGone = false;
    for (Step step : order) {
      if (step == kHost) ownHost.reset();
      if (step == kPanel) panel.reset();
      if (step == kWindow) ownWindow.reset();
      // Once the panel step has run, every later step is checked too.
      panelGone = panelGone || step == kPanel;
      if (!panelGone) continue;
      // browser was found in ownWindow's control tree, so it is read only while that window
      // exists.
      if (ownWindow) {
        EXPECT_EQ(nullptr, browser->GetWebBrowserEventHandler());
      }
      // With the panel gone, an event through the still-held sink must leave no log line.
      EXPECT_EQ(std::vector<std::wstring>{}, LinesOfANavigationEvent(sink.get()));
    }
  }
}

}  // namespace
}  // namespace ui_test
