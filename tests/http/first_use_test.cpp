// What a fresh process sees: the manager is created by the first real
// submission only, and its first task id is 1.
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
