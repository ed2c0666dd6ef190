// The kit's browser control hosting the system's web browser object: created
// and placed in its rectangle, its events in the handler's order, the page's
// window.external calls reaching the script callback, and a page served on
// loopback where the runtime has an HTML engine. Under Wine without Gecko
// the page steps are skipped (and said so): navigating there would open
// Wine's engine install prompt.
// Winsock before anything that includes windows.h.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/com_owners.h"
#include "tests/support/loopback_http_server.h"
#include "test_support.h"

namespace {

using uikit_test::PumpMessages;
using uikit_test::TestWindow;

// Each event is stored as its name and arguments, in order of arrival. Only BeforeNavigate2 and
// NewWindow write cancelNavigation back through cancel. NavigateError leaves cancel as the caller
// passed it.
struct RecordingHandler : DuiLib::CWebBrowserEventHandler {
  void BeforeNavigate2(const std::wstring& url, bool& cancel) override {
    events.push_back(L"BeforeNavigate2 " + url);
    cancel = cancelNavigation;
  }
  void NavigateError(const std::wstring& url, long status, bool& cancel) override {
    events.push_back(L"NavigateError " + url + L" " + std::to_wstring(status));
  }
  void NavigateComplete2(const std::wstring& url) override { events.push_back(L"NavigateComplete2 " + url); }
  void DocumentComplete(const std::wstring& url) override { events.push_back(L"DocumentComplete " + url); }
  void ProgressChange(long progress, long maximum) override {
    events.push_back(L"ProgressChange " + std::to_wstring(progress) + L"/" + std::to_wstring(maximum));
  }
  void TitleChange(const std::wstring& title) override { events.push_back(L"TitleChange " + title); }
  void NewWindow(const std::wstring& url, bool& cancel) override {
    events.push_back(L"NewWindow " + url);
    cancel = cancelNavigation;
  }

  std::vector<std::wstring> events;
  bool cancelNavigation = false;
};

// True when a Gecko folder holds an installed engine (a version folder or
// an unpacked "wine-gecko-..." folder), not just the empty folders a new
// Wine prefix has.
bool HoldsGecko(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool engine = false;
  do {
    const std::wstring name = found.cFileName;
    // An entry counts only when it is a directory whose name starts with a digit (such as "2.47")
    // or with "wine-gecko". The "." and ".." entries are directories too, but they start with a
    // dot, so an empty folder gives false. The loop stops at the first entry that counts.
    engine = engine || ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                        ((name[0] >= L'0' && name[0] <= L'9') || name.compare(0, 10, L"wine-gecko") == 0));
  } while (!engine && ::FindNextFileW(find, &found));
  ::FindClose(find);
  return engine;
}

// Why the runtime cannot show a page, or empty when it can.
std::wstring MissingHtmlEngine() {
  // Only Wine's ntdll exports wine_get_version, so on Windows this lookup gives null and only the
  // mshtml check below runs.
  const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (wine) {
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    // Gecko can sit in the prefix's system folder or in the host's shared Wine folder, which is
    // reached through the Z: drive. The engine is missing only when neither holds one.
    if (!HoldsGecko(std::wstring(system) + L"\\gecko") && !HoldsGecko(L"Z:\\usr\\share\\wine\\gecko")) {
      return L"Wine has no Gecko (its HTML engine) installed";
    }
  }
  // The library is loaded only as a probe and freed at once. An empty result lets the loopback
  // page test run.
  HMODULE mshtml = ::LoadLibraryW(L"mshtml.dll");
  if (mshtml == nullptr) return L"mshtml.dll does not load (switched off in WINEDLLOVERRIDES or missing)";
  ::FreeLibrary(mshtml);
  return std::wstring();
}

class WebBrowserTest : public ::testing::Test {
 protected:
  // Each test gets its own COM, window, control and handler. com is declared first among the
  // members, so COM is set up before the window builds the browser, and it is released only after
  // the window is destroyed.
  void SetUp() override {
    uikit_test::UseSkinFolder();
    ASSERT_TRUE(com.succeeded());
    ASSERT_TRUE(window.Open());
    browser = window.Find<DuiLib::CWebBrowserUI>(L"browser");
    ASSERT_NE(nullptr, browser);
    // The control is given the shared_ptr but does not keep the handler alive:
    // AHandlerThatIsGoneGetsNoEvent sees it expire once the fixture lets it go.
    browser->SetWebBrowserEventHandler(handler);
    // Only the two listed names get ids on window.external. Each call is logged as "command(data)"
    // so tests can compare whole sequences.
    browser->SetScriptCallback({L"onTicket", L"close"},
                               [this](const std::wstring& command, const std::wstring& data) {
                                 scriptCalls.push_back(command + L"(" + data + L")");
                               });
    // The layout gives the control its rectangle, and the browser window is placed there. Pumping
    // then handles the messages that creation and placing left in the queue.
    window.pm.UpdateLayout();
    PumpMessages();
  }

  // The browser's site, as the browser object sees it.
  template <class T>
  ComPtr<T> Site(REFIID iid) {
    // The path runs from the browser object to IOleObject, then to its client site, which is the
    // control's own site, then to the asked interface. Tests call that site directly as the
    // browser would, with no page loaded. If any step fails, or no browser exists, the ComPtr
    // comes back empty.
    ComPtr<IOleObject> object;
    ComPtr<IOleClientSite> site;
    ComPtr<T> out;
    if (browser->GetWebBrowser2() != nullptr &&
        SUCCEEDED(browser->GetWebBrowser2()->QueryInterface(IID_IOleObject,
                                                            reinterpret_cast<void**>(object.out()))) &&
        SUCCEEDED(object->GetClientSite(site.out()))) {
      site->QueryInterface(iid, reinterpret_cast<void**>(out.out()));
    }
    return out;
  }

  RECT BrowserRectInParent() {
    // The browser window's screen rectangle is mapped into the test window's client coordinates.
    // Passing 2 points treats the RECT as its two corners.
    RECT rect = {};
    ::GetWindowRect(browser->GetBrowserWindow(), &rect);
    ::MapWindowPoints(nullptr, window.GetHWND(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  ScopedComInit com;
  TestWindow window{L"web_browser.xml"};
  DuiLib::CWebBrowserUI* browser = nullptr;
  std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
  std::vector<std::wstring> scriptCalls;
};

// Written as "left,top,right,bottom" text, so a failing comparison prints both rectangles
// readably.
std::wstring RectText(const RECT& r) {
  return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
         std::to_wstring(r.bottom);
}

TEST_F(WebBrowserTest, TheBrowserIsCreatedAtOnceAndActiveInTheControlsRectangle) {
  ASSERT_TRUE(browser->IsBrowserCreated());
  HWND inPlace = browser->GetBrowserWindow();
  ASSERT_NE(nullptr, inPlace);
  // Climbing the parent chain to the top shows that the browser window is hosted inside the test
  // window and not in a window of its own.
  HWND top = inPlace;
  while (::GetParent(top) != nullptr) top = ::GetParent(top);
  EXPECT_EQ(window.GetHWND(), top);
  EXPECT_EQ(RectText(browser->GetPos()), RectText(BrowserRectInParent()));
  EXPECT_TRUE(::IsWindowVisible(inPlace));

  // It follows the control: a new layout, then hidden with it.
  ::SetWindowPos(window.GetHWND(), nullptr, 0, 0, 260, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  window.pm.UpdateLayout();
  // After the window is resized to 260x150, the skin's layout puts the control at {10,20,250,120},
  // and the browser window must match it.
  EXPECT_EQ(RectText(RECT{10, 20, 250, 120}), RectText(browser->GetPos()));
  EXPECT_EQ(RectText(browser->GetPos()), RectText(BrowserRectInParent()));
  browser->SetVisible(false);
  EXPECT_FALSE(::IsWindowVisible(inPlace));
  // Visibility is checked only after a layout pass, which is when the shown control is placed
  // again.
  browser->SetVisible(true);
  window.pm.UpdateLayout();
  EXPECT_TRUE(::IsWindowVisible(inPlace));
}

TEST_F(WebBrowserTest, ADelayedBrowserIsCreatedAtItsFirstLayoutAndNavigatesThen) {
  // A control made in code starts with delayed creation. Navigate2 before creation is kept, and
  // both creation and the URL take effect at the first layout after the control joins a container.
  auto* later = new DuiLib::CWebBrowserUI;
  EXPECT_TRUE(later->IsDelayCreate());
  later->Navigate2(L"about:blank");
  auto* row = dynamic_cast<DuiLib::CContainerUI*>(window.pm.FindControl(L"row"));
  ASSERT_NE(nullptr, row);
  row->Add(later);
  EXPECT_FALSE(later->IsBrowserCreated());
  window.pm.UpdateLayout();
  EXPECT_TRUE(later->IsBrowserCreated());
  EXPECT_EQ(L"about:blank", later->GetUrl());
}

TEST_F(WebBrowserTest, EventsReachTheHandlerInItsSlotsAndACancelGoesBack) {
  // The events are invoked directly on the site's event sink. Its results depend on how the
  // control decodes the arguments, not on any real navigation.
  ComPtr<IDispatch> sink = Site<IDispatch>(DIID_DWebBrowserEvents2);
  ASSERT_NE(nullptr, sink.get());
  const std::wstring url = L"http://127.0.0.1/check";

  // Arguments as the browser passes them: by reference, last first.
  ScopedVariant urlValue;
  V_VT(urlValue.get()) = VT_BSTR;
  V_BSTR(urlValue.get()) = SysAllocString(url.c_str());
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // DISPPARAMS holds arguments in reverse order. BeforeNavigate2 has seven, so the URL (its
  // second) sits at index 5 and Cancel (its last) at index 0. The other slots stay VT_EMPTY.
  VARIANT before[7];
  for (VARIANT& v : before) VariantInit(&v);
  V_VT(&before[5]) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&before[5]) = urlValue.get();
  V_VT(&before[0]) = VT_BYREF | VT_BOOL;
  V_BOOLREF(&before[0]) = &cancel;
  DISPPARAMS beforeParams = {before, nullptr, 7, 0};
  // The handler asks to cancel, and the control must write that answer back through the
  // by-reference VT_BOOL, which turns cancel into VARIANT_TRUE.
  handler->cancelNavigation = true;
  sink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &beforeParams, nullptr, nullptr,
               nullptr);
  EXPECT_EQ(VARIANT_TRUE, cancel);

  VARIANT complete[2];
  for (VARIANT& v : complete) VariantInit(&v);
  // NavigateComplete2 and DocumentComplete both take (browser, URL), so the URL is index 0 of two,
  // and one argument set serves both calls.
  V_VT(&complete[0]) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&complete[0]) = urlValue.get();
  DISPPARAMS completeParams = {complete, nullptr, 2, 0};
  sink->Invoke(DISPID_NAVIGATECOMPLETE2, IID_NULL, 0, DISPATCH_METHOD, &completeParams, nullptr, nullptr,
               nullptr);
  sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &completeParams, nullptr, nullptr,
               nullptr);

  ScopedVariant status;
  V_VT(status.get()) = VT_I4;
  V_I4(status.get()) = 404;
  VARIANT error[5];
  for (VARIANT& v : error) VariantInit(&v);
  // NavigateError takes (browser, URL, frame, status, cancel): the URL is at index 3 and the
  // status at index 1, both by reference. Its cancel slot stays empty.
  V_VT(&error[3]) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&error[3]) = urlValue.get();
  V_VT(&error[1]) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&error[1]) = status.get();
  DISPPARAMS errorParams = {error, nullptr, 5, 0};
  sink->Invoke(DISPID_NAVIGATEERROR, IID_NULL, 0, DISPATCH_METHOD, &errorParams, nullptr, nullptr, nullptr);

  VARIANT progress[2];
  // ProgressChange takes (progress, maximum) by value, reversed, so index 1 holds 3 and index 0
  // holds 10, which gives "3/10".
  V_VT(&progress[1]) = VT_I4;
  V_I4(&progress[1]) = 3;
  V_VT(&progress[0]) = VT_I4;
  V_I4(&progress[0]) = 10;
  DISPPARAMS progressParams = {progress, nullptr, 2, 0};
  sink->Invoke(DISPID_PROGRESSCHANGE, IID_NULL, 0, DISPATCH_METHOD, &progressParams, nullptr, nullptr,
               nullptr);
  // The title is passed as a plain BSTR by value, not by reference. The control must accept that
  // form too, and the URL text serves as the title.
  DISPPARAMS titleParams = {urlValue.get(), nullptr, 1, 0};
  sink->Invoke(DISPID_TITLECHANGE, IID_NULL, 0, DISPATCH_METHOD, &titleParams, nullptr, nullptr, nullptr);

  // The handler sees the events in exactly the order they were invoked, one entry per call.
  EXPECT_EQ((std::vector<std::wstring>{L"BeforeNavigate2 " + url, L"NavigateComplete2 " + url,
                                       L"DocumentComplete " + url, L"NavigateError " + url + L" 404",
                                       L"ProgressChange 3/10", L"TitleChange " + url}),
            handler->events);

  // Detached, no event reaches the handler.
  browser->SetWebBrowserEventHandler({});
  // After the handler is detached with an empty pointer, the same DocumentComplete call adds
  // nothing, so the count stays at 6.
  sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &completeParams, nullptr, nullptr,
               nullptr);
  EXPECT_EQ(6u, handler->events.size());
}

// A new window asked for by a page: the handler decides, and without one
// the control refuses it.
TEST_F(WebBrowserTest, ANewWindowGoesToTheHandlerAndWithoutOneIsRefused) {
  ComPtr<IDispatch> sink = Site<IDispatch>(DIID_DWebBrowserEvents2);
  ASSERT_NE(nullptr, sink.get());
  // NewWindow3 (new browser out, cancel, flags, opener's url, url) and
  // NewWindow2 (new browser out, cancel), last first.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  ScopedVariant url;
  V_VT(url.get()) = VT_BSTR;
  V_BSTR(url.get()) = SysAllocString(L"https://elsewhere.example/popup");
  // NewWindow3 takes five arguments, reversed: cancel at index 3 and the URL at index 0.
  // NewWindow2 takes two, with cancel at index 0 and no URL, so it logs "NewWindow " with an empty
  // URL.
  VARIANT three[5];
  for (VARIANT& v : three) VariantInit(&v);
  V_VT(&three[3]) = VT_BYREF | VT_BOOL;
  V_BOOLREF(&three[3]) = &cancel;
  // The copy shares the BSTR with url, which frees it; three is never cleared, so the string is
  // freed only once.
  three[0] = *url.get();  // a shallow copy, not freed
  DISPPARAMS threeParams = {three, nullptr, 5, 0};
  VARIANT two[2];
  for (VARIANT& v : two) VariantInit(&v);
  V_VT(&two[0]) = VT_BYREF | VT_BOOL;
  V_BOOLREF(&two[0]) = &cancel;
  DISPPARAMS twoParams = {two, nullptr, 2, 0};

  handler->cancelNavigation = true;
  sink->Invoke(DISPID_NEWWINDOW3, IID_NULL, 0, DISPATCH_METHOD, &threeParams, nullptr, nullptr, nullptr);
  EXPECT_EQ(VARIANT_TRUE, cancel);
  cancel = VARIANT_FALSE;
  sink->Invoke(DISPID_NEWWINDOW2, IID_NULL, 0, DISPATCH_METHOD, &twoParams, nullptr, nullptr, nullptr);
  EXPECT_EQ(VARIANT_TRUE, cancel);
  handler->cancelNavigation = false;
  // cancel still holds VARIANT_TRUE from the NewWindow2 call. Reading VARIANT_FALSE afterwards
  // shows the control writes the handler's answer back, rather than leaving the old value.
  sink->Invoke(DISPID_NEWWINDOW3, IID_NULL, 0, DISPATCH_METHOD, &threeParams, nullptr, nullptr, nullptr);
  EXPECT_EQ(VARIANT_FALSE, cancel) << "the handler allowed it";
  EXPECT_EQ((std::vector<std::wstring>{L"NewWindow https://elsewhere.example/popup", L"NewWindow ",
                                       L"NewWindow https://elsewhere.example/popup"}),
            handler->events);

  // With no handler attached, both forms of the event come back cancelled.
  browser->SetWebBrowserEventHandler({});
  for (auto* params : {&threeParams, &twoParams}) {
    cancel = VARIANT_FALSE;
    sink->Invoke(params == &threeParams ? DISPID_NEWWINDOW3 : DISPID_NEWWINDOW2, IID_NULL, 0, DISPATCH_METHOD,
                 params, nullptr, nullptr, nullptr);
    EXPECT_EQ(VARIANT_TRUE, cancel);
  }
}

TEST_F(WebBrowserTest, ThePagesExternalCallsReachTheScriptCallback) {
  // window.external is the IDispatch that the site's IDocHostUIHandler hands to the page. The test
  // drives it the way script would.
  ComPtr<IDocHostUIHandler> host = Site<IDocHostUIHandler>(IID_IDocHostUIHandler);
  ASSERT_NE(nullptr, host.get());
  ComPtr<IDispatch> external;
  ASSERT_EQ(S_OK, host->GetExternal(external.out()));
  ASSERT_NE(nullptr, external.get());

  // window.external.onTicket("t-1") and window.external.close() as script calls them.
  const wchar_t* names[] = {L"onTicket", L"close"};
  DISPID ids[2] = {};
  for (int i = 0; i < 2; ++i) {
    LPOLESTR name = const_cast<LPOLESTR>(names[i]);
    ASSERT_EQ(S_OK, external->GetIDsOfNames(IID_NULL, &name, 1, 0, &ids[i]));
  }
  EXPECT_NE(ids[0], ids[1]);
  ScopedVariant argument;
  V_VT(argument.get()) = VT_BSTR;
  V_BSTR(argument.get()) = SysAllocString(L"t-1");
  DISPPARAMS one = {argument.get(), nullptr, 1, 0};
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // One BSTR argument becomes the data, and no arguments give empty data: "onTicket(t-1)" and
  // "close()". An id that was never handed out, such as 99, gives DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(S_OK, external->Invoke(ids[0], IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr));
  EXPECT_EQ(S_OK, external->Invoke(ids[1], IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            external->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
  EXPECT_EQ((std::vector<std::wstring>{L"onTicket(t-1)", L"close()"}), scriptCalls);

  // The page may keep window.external after the control is gone.
  auto* row = dynamic_cast<DuiLib::CContainerUI*>(window.pm.FindControl(L"row"));
  ASSERT_NE(nullptr, row);
  // Once the control leaves its container, a page holding on to external may still call it: the
  // call returns S_OK, but the callback no longer runs, so the log stays at 2.
  row->Remove(browser);
  browser = nullptr;
  EXPECT_EQ(S_OK, external->Invoke(ids[0], IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr));
  EXPECT_EQ(2u, scriptCalls.size());
}

TEST_F(WebBrowserTest, APageGetsIdsOnlyForTheListedNamesAndNoCallThrowsIntoIt) {
  ComPtr<IDocHostUIHandler> host = Site<IDocHostUIHandler>(IID_IDocHostUIHandler);
  ASSERT_NE(nullptr, host.get());
  ComPtr<IDispatch> external;
  ASSERT_EQ(S_OK, host->GetExternal(external.out()));
  auto idOf = [&external](const std::wstring& text, DISPID& id) {
    LPOLESTR name = const_cast<LPOLESTR>(text.c_str());
    return external->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  };

  // Names the page makes up stay unknown, however many it tries.
  for (const std::wstring& unknown : {std::wstring(L"eval"), std::wstring(L"OnTicket"), std::wstring()}) {
    DISPID id = 0;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, idOf(unknown, id)) << unknown;
    EXPECT_EQ(DISPID_UNKNOWN, id) << unknown;
  }
  // Two thousand failed lookups must leave the known names at ids 1 and 2. Those are their places
  // in the listed names plus one, so no lookup added an id.
  for (int i = 0; i < 2000; ++i) {
    DISPID id = 0;
    ASSERT_EQ(DISP_E_UNKNOWNNAME, idOf(L"made_up_" + std::to_wstring(i), id));
  }
  DISPID ticket = 0;
  DISPID close = 0;
  ASSERT_EQ(S_OK, idOf(L"onTicket", ticket));
  ASSERT_EQ(S_OK, idOf(L"close", close));
  EXPECT_EQ((std::vector<DISPID>{1, 2}), (std::vector<DISPID>{ticket, close}));  // no table grown behind them
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            external->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));

  // A failing callback ends in the kit, not in the script engine.
  int throws = 0;
  // Replacing the callback keeps the same external object. A std exception and a thrown int must
  // both be caught inside the kit: each Invoke still returns S_OK, and both calls reach the
  // callback.
  browser->SetScriptCallback({L"onTicket", L"close"},
                             [&throws](const std::wstring& command, const std::wstring&) {
                               ++throws;
                               if (command == L"onTicket") throw std::runtime_error("callback failed");
                               throw 7;
                             });
  EXPECT_EQ(S_OK, external->Invoke(ticket, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
  EXPECT_EQ(S_OK, external->Invoke(close, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
  EXPECT_EQ(2, throws);
}

TEST_F(WebBrowserTest, AHandlerThatIsGoneGetsNoEvent) {
  ComPtr<IDispatch> sink = Site<IDispatch>(DIID_DWebBrowserEvents2);
  ASSERT_NE(nullptr, sink.get());
  ScopedVariant urlValue;
  V_VT(urlValue.get()) = VT_BSTR;
  V_BSTR(urlValue.get()) = SysAllocString(L"http://127.0.0.1/gone");
  // NavigateComplete2 is given a single URL by value here. Only the handler's presence matters in
  // this test.
  DISPPARAMS completeParams = {urlValue.get(), nullptr, 1, 0};
  auto deliver = [&] {
    sink->Invoke(DISPID_NAVIGATECOMPLETE2, IID_NULL, 0, DISPATCH_METHOD, &completeParams, nullptr, nullptr,
                 nullptr);
  };

  deliver();
  ASSERT_EQ(1u, handler->events.size());
  std::weak_ptr<RecordingHandler> watch = handler;
  // Only the fixture owned the handler, so resetting it ends its life. The control then reports no
  // handler, and a delivered event must find nothing to call.
  handler.reset();  // its owner lets it go without telling the control
  ASSERT_TRUE(watch.expired());
  EXPECT_EQ(nullptr, browser->GetWebBrowserEventHandler());
  deliver();  // reaches nothing
  EXPECT_EQ(nullptr, browser->GetWebBrowserEventHandler());
}

TEST_F(WebBrowserTest, ALoopbackPageIsShownItsEventsComeInOrderAndItsScriptCallsBack) {
  const std::wstring missing = MissingHtmlEngine();
  // Where the runtime cannot show a page, the test says what it has proved and why it stops, then
  // skips, rather than navigating.
  if (!missing.empty()) {
    std::printf(
        "web browser: proved the browser object created, placed, resized and hidden with the control, its "
        "event sink and window.external; skipped the loopback page, its events and its script call: %ls\n",
        missing.c_str());
    GTEST_SKIP() << "no HTML engine";
  }
  // The server answers with a fixed page whose script calls window.external.onTicket. A nonzero
  // port means it is listening.
  testsupport::LoopbackHttpServer server(testsupport::LoopbackHttpServer::Reply(
      "200 OK", "text/html",
      "<html><head><title>check</title></head><body>"
      "<script>window.external.onTicket('ticket-9');</script></body></html>"));
  ASSERT_NE(0, server.port());
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(server.port()) + L"/check";
  browser->Navigate2(url);
  const DWORD start = ::GetTickCount();
  // The wait ends once the script has called back and the last event is DocumentComplete, or after
  // 60 seconds. GetTickCount differences are unsigned, so a wrap of the tick count does not end
  // the wait early.
  while (scriptCalls.empty() || handler->events.empty() ||
         handler->events.back().compare(0, 16, L"DocumentComplete") != 0) {
    if (::GetTickCount() - start > 60000) break;  // a broken engine fails the test instead of hanging it
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    PumpMessages();
  }
  std::vector<std::wstring> navigation;
  // ProgressChange and TitleChange events are left out, so that only the order of the three
  // navigation events is checked.
  for (const std::wstring& event : handler->events) {
    if (event.compare(0, 14, L"ProgressChange") != 0 && event.compare(0, 11, L"TitleChange") != 0)
      navigation.push_back(event);
  }
  EXPECT_EQ((std::vector<std::wstring>{L"BeforeNavigate2 " + url, L"NavigateComplete2 " + url,
                                       L"DocumentComplete " + url}),
            navigation);
  EXPECT_EQ(std::vector<std::wstring>{L"onTicket(ticket-9)"}, scriptCalls);
}

}  // namespace
