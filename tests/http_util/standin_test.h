// A test fixture whose suite shares one running stand-in server; the test
// thread is the UI thread (it records the main thread id first).
#pragma once

#include <gtest/gtest.h>

#include "http_util/main_thread.h"
#include "platform_standin.h"

class StandinTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    GetMainThreadId();
    standin_ = new PlatformStandin();
    ASSERT_TRUE(standin_->Start()) << standin_->error();
  }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(standin_, nullptr); }

  inline static PlatformStandin* standin_ = nullptr;
};
