// Services that accept and never answer, answer a byte a second or send
// without end: each request ends with its time-out or cap error, and the
// requests queued behind it still go out. The bounds are shortened here;
// the verdicts are the errors, not the times.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_util/curl_wrapper.h"
#include "http_util/transfer_limits.h"
#include "standin_test.h"

using omra_kiv::http_util::http_res;
using omra_kiv::http_util::SetTransferLimits;
using omra_kiv::http_util::TransferKind;
using omra_kiv::http_util::TransferLimits;

namespace {

// Each stalled request ends within its short bound; this only keeps a
// failing client from hanging the run.
constexpr DWORD kWaitMs = 60000;
constexpr size_t kTestCap = 64 * 1024;

struct Completion {
  bool ran = false;
  http_res res;
};

CurlWrapper::HttpCallback Recorder(Completion& into) {
  return [&into](const http_res& res) {
    into.ran = true;
    into.res = res;
  };
}

class StalledServiceTest : public StandinTest {
 protected:
  static void SetUpTestSuite() {
    StandinTest::SetUpTestSuite();
    SetTransferLimits(TransferKind::kReply, TransferLimits{3000, 3000, 0, 0, kTestCap});
    SetTransferLimits(TransferKind::kFile, TransferLimits{3000, 0, 100, 2, 0});
  }
};

TEST_F(StalledServiceTest, EachStallEndsWithItsErrorAndTheNextRequestGoesOut) {
  const std::string base = standin_->HttpBase();
  struct Case {
    const char* what;
    const char* path;
    bool toFile;
    int32_t error;
    int32_t curlCode;
  } cases[] = {
      {"accepts, never answers", "/hang", false, 3, 28},
      {"a byte a second, reply", "/drip?n=60", false, 3, 28},
      {"a byte a second, file", "/drip?n=60", true, 3, 28},
      {"endless body", "/endless", false, 1024, -static_cast<int32_t>(CURLE_WRITE_ERROR)},
  };
  for (const Case& c : cases) {
    Completion stalled, next;
    const std::string url = base + c.path;
    const int id = c.toFile ? CurlWrapper::DownloadToFile(url, L"stalled.bin", Recorder(stalled))
                            : CurlWrapper::PostJson(url, "{}", Recorder(stalled));
    ASSERT_GT(id, 0) << c.what;
    ASSERT_GT(CurlWrapper::PostJson(base + "/slow?ms=0&tag=next", "{}", Recorder(next)), 0) << c.what;
    ASSERT_TRUE(PumpMessagesUntil([&] { return stalled.ran && next.ran; }, kWaitMs)) << c.what;
    EXPECT_EQ(stalled.res.error, c.error) << c.what;
    EXPECT_EQ(stalled.res.curl_code, c.curlCode) << c.what;
    EXPECT_EQ(stalled.res.http_code, 0) << c.what;
    EXPECT_LE(stalled.res.body.size(), kTestCap) << c.what;
    EXPECT_EQ(next.res.error, 0) << c.what;
    EXPECT_EQ(next.res.body, "slow next") << c.what;
  }
}

// The data report takes the same bounds as every other reply.
TEST_F(StalledServiceTest, AReportToAStalledEndpointEndsToo) {
  Completion stalled, next;
  ASSERT_GT(
      CurlWrapper::PostForm(standin_->HttpBase() + "/hang", "cqos={}", GetMainThreadId(), Recorder(stalled)),
      0);
  ASSERT_GT(
      CurlWrapper::PostForm(standin_->HttpBase() + "/echo", "cqos={}", GetMainThreadId(), Recorder(next)), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return stalled.ran && next.ran; }, kWaitMs));
  EXPECT_EQ(stalled.res.error, 3);
  EXPECT_EQ(next.res.http_code, 200);
}

// A crash report must not wait behind a worker stuck on a stalled service
// (the process ends a few seconds after the crash): it goes out from the
// calling thread and its completion comes back before the stalled one's.
TEST_F(StalledServiceTest, ACrashReportDoesNotWaitBehindAStalledWorker) {
  SetTransferLimits(TransferKind::kReply, TransferLimits{3000, 20000, 0, 0, kTestCap});
  std::vector<std::string> order;
  auto record = [&order](const http_res& res) { order.push_back(res.error == 0 ? res.body : "stalled"); };
  ASSERT_GT(CurlWrapper::PostJson(standin_->HttpBase() + "/hang", "{}", record), 0);
  ASSERT_GT(CurlWrapper::PostCrashForm(standin_->HttpBase() + "/slow?ms=0&tag=crash", "cqos={}",
                                       GetMainThreadId(), record),
            0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return order.size() == 2; }, kWaitMs));
  EXPECT_EQ(order, (std::vector<std::string>{"slow crash", "stalled"}));
  SetTransferLimits(TransferKind::kReply, TransferLimits{3000, 3000, 0, 0, kTestCap});
}

// The cap counts every chunk: a reply may fill it exactly, not pass it.
TEST(MemorySinkCap, RefusesTheChunkThatWouldPassTheCap) {
  struct Case {
    const char* what;
    size_t cap;
    std::vector<size_t> chunks;
    size_t kept;
    bool over;
  } cases[] = {
      {"fills the cap exactly", 10, {4, 6}, 10, false},
      {"one byte past it", 10, {4, 7}, 4, true},
      {"one chunk larger than the cap", 10, {11}, 0, true},
      {"no cap", 0, {4, 7, 100}, 111, false},
  };
  char data[128] = {};
  for (const Case& c : cases) {
    std::string body;
    omra_kiv::http_util::MemorySink sink;
    sink.body = &body;
    sink.max_bytes = c.cap;
    bool refused = false;
    for (size_t chunk : c.chunks) {
      if (omra_kiv::http_util::AppendToBody(data, 1, chunk, &sink) != chunk) refused = true;
    }
    EXPECT_EQ(body.size(), c.kept) << c.what;
    EXPECT_EQ(sink.over_cap, c.over) << c.what;
    EXPECT_EQ(refused, c.over) << c.what;
  }
}

}  // namespace
