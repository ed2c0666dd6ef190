// The login state panels in a real host window: each is opened from the
// registry, shown, walked through its states and clicked.
#include <gtest/gtest.h>

#include "app/ui_seams.h"
#include "tests/ui/login_host.h"
#include "ui/login_fail.h"
#include "ui/pict_check.h"

namespace ui_test {
namespace {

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
  logining->Show(true, "not json");
  EXPECT_TRUE(Visible(L"LoginingCtn"));
  logining->Show(false, "");
  EXPECT_FALSE(Visible(L"LoginingCtn"));
}

TEST_F(LoginHostTest, LoginFailShowsTheReasonAndRetriesThroughTheHost) {
  auto fail = OpenSub<ISubWnd>(kSubWndLoginFail);
  fail->Show(true, R"({"err_code":1001,"err_msg":"busy"})");
  EXPECT_TRUE(Visible(L"LoginFailCtn"));
  EXPECT_EQ(L"登录失败，错误码:1001。\nbusy", Text(L"LFCTips"));
  ClickOn(L"LFCTips");  // not a button
  EXPECT_EQ(0, calls.retries);
  ClickOn(L"LFCRetry");
  ClickOn(L"LFCRetry");
  EXPECT_EQ(2, calls.retries);
  fail->Show(false, "");
  EXPECT_FALSE(Visible(L"LoginFailCtn"));
  EXPECT_EQ(L"登录失败，请重试。", Text(L"LFCTips"));
}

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
  EXPECT_FALSE(browser->IsDelayCreate());
  EXPECT_EQ(pict.get(), browser->GetWebBrowserEventHandler());
  EXPECT_EQ(L"about:blank", browser->GetUrl());
  browser->SetVisible(false);  // to see which shows bring it up

  pict->Show(true, R"({"new_pic_url":12})");  // no text: the browser stays
  EXPECT_TRUE(Visible(L"PictCheckCtn"));
  EXPECT_EQ(L"about:blank", browser->GetUrl());
  EXPECT_FALSE(browser->IsVisible());

  pict->Show(true, R"j({"new_pic_url":"javascript:alert(1)"})j");
  pict->Show(true, R"({"new_pic_url":"file:///C:/Windows/win.ini"})");
  EXPECT_EQ(L"about:blank", browser->GetUrl());
  EXPECT_FALSE(browser->IsVisible());

  pict->Show(true, R"({"new_pic_url":"https://check.example/pic?id=5&t=验证"})");
  EXPECT_EQ(L"https://check.example/pic?id=5&t=验证", browser->GetUrl());
  EXPECT_TRUE(browser->IsVisible());
  EXPECT_TRUE(Visible(L"PictCheckCtn"));
  pict->Show(false, "");
  EXPECT_FALSE(Visible(L"PictCheckCtn"));
}

TEST_F(LoginHostTest, PictCheckButtonsCloseTheCheckOrOpenTheSecurityPage) {
  auto pict = OpenSub<CPictCheck>(kSubWndPictCheck);
  std::vector<std::wstring> opened;
  SetStartProcessHandlerForTest(
      [&](HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, int show) {
        opened.push_back(std::wstring(verb) + L" " + file + L" " + std::to_wstring(show));
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
      });
  pict->Show(true, "");
  ClickOn(L"PCCSetProtect");
  SetStartProcessHandlerForTest(nullptr);
  EXPECT_EQ(std::vector<std::wstring>{L"open " + std::wstring(kAccountSecurityUrl) + L" 1"}, opened);
  EXPECT_EQ(0, calls.pictCheckClosed);
  ClickOn(L"PCCCancel");
  ClickOn(L"PCCOK");
  EXPECT_EQ(2, calls.pictCheckClosed);
  EXPECT_TRUE(IsWebAddress(kAccountSecurityUrl));
}

}  // namespace
}  // namespace ui_test
