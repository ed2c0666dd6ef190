// At process exit the data reports already queued get a short time to go
// out, in order; a report stalled on its endpoint holds the exit no longer
// than that. The exit is final for the process, so this program holds this
// one case.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_util/curl_wrapper.h"
#include "http_util/http_mgr.h"
#include "http_util/transfer_limits.h"
#include "standin_test.h"
#include "tests/support/loopback_listener.h"

using omra_kiv::http_util::http_mgr;
using omra_kiv::http_util::http_res;
using omra_kiv::http_util::SetTransferLimits;
using omra_kiv::http_util::TransferKind;
using omra_kiv::http_util::TransferLimits;

namespace {

// Far longer than the exit's grace: the stalled report is still waiting
// when the grace ends.
constexpr long kReplyBoundMs = 600000;
// Wide, so that the reports before the stalled one go out whatever the
// machine's load; only the stalled one waits it out.
constexpr DWORD kGraceMs = 15000;

// A loopback port that takes connections (the system completes them) and
// never answers: a report endpoint that has stalled.
class StalledEndpoint {
 public:
  std::string Url() const { return m_listener.Url(); }
  int port() const { return m_listener.port(); }

  // True when a client has connected and, having sent what it had, still
  // holds the connection open: its transfer is still waiting for a reply.
  bool ClientStillWaiting() {
    const SOCKET client = m_listener.TakeClient(true);
    if (client == INVALID_SOCKET) return false;
    char chunk[4096];
    for (;;) {
      const int got = recv(client, chunk, sizeof(chunk), 0);
      if (got > 0) continue;
      return got < 0 && WSAGetLastError() == WSAEWOULDBLOCK;
    }
  }

 private:
  testsupport::LoopbackListener m_listener;
};

std::vector<std::string> ReceivedTags(const Json::Value& state) {
  std::vector<std::string> tags;
  for (const Json::Value& entry : state["reports"]) tags.push_back(entry["report"]["tag"].asString());
  return tags;
}

class ReportsAtExitTest : public StandinTest {};

TEST_F(ReportsAtExitTest, QueuedReportsGoOutInOrderAndAStalledOneHoldsTheExitOnlyForTheGrace) {
  StalledEndpoint stalled;
  ASSERT_NE(stalled.port(), 0);
  SetTransferLimits(TransferKind::kReply, TransferLimits{10000, kReplyBoundMs, 0, 0, 1024 * 1024});
  http_mgr::SetReportsGraceAtExit(kGraceMs);
  ASSERT_TRUE(standin_->Control("{\"clear_reports\":true}"));
  const std::string endpoint = standin_->HttpBase() + "/";
  auto ignore = [](const http_res&) {};
  for (const char* tag : {"first", "second", "third"}) {
    const std::string body = std::string("cqos={\"tag\":\"") + tag + "\"}";
    ASSERT_GT(CurlWrapper::PostForm(endpoint, body, GetMainThreadId(), ignore), 0) << tag;
  }
  ASSERT_GT(CurlWrapper::PostForm(stalled.Url(), "cqos={\"tag\":\"stalled\"}", GetMainThreadId(), ignore), 0);

  http_mgr::Shutdown();  // what process exit runs

  EXPECT_EQ(ReceivedTags(standin_->State()), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(stalled.ClientStillWaiting()) << "the exit waited for the stalled report to end";
}

}  // namespace
