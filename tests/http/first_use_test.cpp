// What a fresh process sees: the manager is created by the first real
// submission only, and its first task id is 1; and what it sees once exit
// has begun. The tests run in this order in one process.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "http_util/curl_wrapper.h"
#include "http_util/http_mgr.h"

using omra_kiv::http_util::http_mgr;
using omra_kiv::http_util::http_res;

TEST(HttpFirstUse, EmptyDownloadUrlLeavesNoManagerAndTheFirstIdIsOne) {
  auto ignore = [](const http_res&) {};
  EXPECT_EQ(CurlWrapper::DownloadToFile("", L"x.bin", ignore), -1);
  EXPECT_FALSE(http_mgr::Exists());

  // Refused by preparation before the id step: no id is used up.
  EXPECT_EQ(CurlWrapper::PostJson("", "{}", ignore), 0);
  EXPECT_TRUE(http_mgr::Exists());
  EXPECT_EQ(CurlWrapper::PostJson("http://127.0.0.1:1/x", "{}", ignore), 1);
  EXPECT_EQ(CurlWrapper::PostJson("http://127.0.0.1:1/x", "{}", ignore), 2);
}

TEST(HttpFirstUse, AfterShutdownNothingCompletesAndNothingIsQueued) {
  int completions = 0;
  auto count = [&completions](const http_res&) { ++completions; };
  ASSERT_GT(CurlWrapper::PostJson("http://127.0.0.1:1/a", "{}", count), 0);
  ASSERT_GT(CurlWrapper::PostJson("http://127.0.0.1:1/b", "{}", count), 0);
  http_mgr::Shutdown();  // what process exit runs
  EXPECT_EQ(CurlWrapper::PostJson("http://127.0.0.1:1/c", "{}", count), 0);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 700) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
  EXPECT_EQ(completions, 0);
}
