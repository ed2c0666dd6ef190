// What a fresh process sees: the manager is created by the first real
// submission only, and its first task id is 1; a report sent before any
// thread was recorded as the UI thread; and what it sees once exit has
// begun. The tests run in this order in one process.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/report_messages.h"
#include "common/logger.h"
#include "http_util/curl_wrapper.h"
#include "http_util/http_mgr.h"
#include "http_util/http_settings.h"
#include "http_util/main_thread.h"
#include "report/report_data.h"
#include "tests/support/message_pump.h"

using omra_kiv::http_util::http_mgr;
using omra_kiv::http_util::http_res;

// Error lines of the HTTP client (LogConfig.ini beside the test sends them
// to the debugger, where the sink catches them).
std::vector<std::wstring> g_lines;
void CaptureLine(const wchar_t* line) { g_lines.push_back(line); }

bool Logged(const wchar_t* text) {
  for (const std::wstring& line : g_lines) {
    if (line.find(text) != std::wstring::npos) return true;
  }
  return false;
}

TEST(HttpFirstUse, EmptyDownloadUrlLeavesNoManagerAndTheFirstIdIsOne) {
  auto ignore = [](const http_res&) {};
  EXPECT_EQ(CurlWrapper::DownloadToFile("", L"x.bin", ignore), -1);
  EXPECT_FALSE(http_mgr::Exists());

  // Refused by preparation before the id step: no id is used up.
  SetDebugSinkForTest(CaptureLine);
  EXPECT_EQ(CurlWrapper::PostJson("", "{}", ignore), 0);
  SetDebugSinkForTest(nullptr);
  EXPECT_TRUE(Logged(L"[CurlWrapper][E]request refused before queueing"));
  EXPECT_TRUE(http_mgr::Exists());
  EXPECT_EQ(CurlWrapper::PostJson("http://127.0.0.1:1/x", "{}", ignore), 1);
  EXPECT_EQ(CurlWrapper::PostJson("http://127.0.0.1:1/x", "{}", ignore), 2);
}

void PumpFor(DWORD ms) { testsupport::PumpFor(ms, testsupport::QuitMessage::kDropped); }

// With no reply thread the finished request cannot be posted back: it is
// freed on the worker (its callback, holding `token`, goes with it) and its
// completion never runs, here or on the sending thread.
TEST(HttpFirstUse, AReportBeforeTheUiThreadIsKnownIsFreedWithoutItsCompletion) {
  ASSERT_EQ(RecordedMainThreadId(), 0u);
  omra_kiv::http_util::SetReportEndpointHost("127.0.0.1:1");
  auto token = std::make_shared<int>(0);
  bool ran = false;
  const int id = CurlWrapper::ReportData([token, &ran](const http_res&) { ran = true; },
                                         std::make_shared<i_service_data_report>());
  EXPECT_EQ(id, 3);
  const DWORD start = GetTickCount();
  while (token.use_count() > 1 && GetTickCount() - start < 10000) PumpFor(20);
  EXPECT_EQ(token.use_count(), 1);
  PumpFor(100);
  EXPECT_FALSE(ran);
  EXPECT_EQ(RecordedMainThreadId(), 0u);
}

TEST(HttpFirstUse, AfterShutdownNothingCompletesAndNothingIsQueued) {
  int completions = 0;
  auto count = [&completions](const http_res&) { ++completions; };
  ASSERT_GT(CurlWrapper::PostJson("http://127.0.0.1:1/a", "{}", count), 0);
  ASSERT_GT(CurlWrapper::PostJson("http://127.0.0.1:1/b", "{}", count), 0);
  http_mgr::Shutdown();  // what process exit runs
  g_lines.clear();
  SetDebugSinkForTest(CaptureLine);
  EXPECT_EQ(CurlWrapper::PostJson("http://127.0.0.1:1/c", "{}", count), 0);
  SetDebugSinkForTest(nullptr);
  EXPECT_TRUE(Logged(L"dropped: the HTTP worker is not running"));
  PumpFor(700);
  EXPECT_EQ(completions, 0);
}
