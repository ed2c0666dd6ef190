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
  StalledEndpoint() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(m_listener, 4) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      m_port = ntohs(address.sin_port);
    }
  }
  ~StalledEndpoint() {
    if (m_client != INVALID_SOCKET) closesocket(m_client);
    closesocket(m_listener);
    WSACleanup();
  }
  StalledEndpoint(const StalledEndpoint&) = delete;
  StalledEndpoint& operator=(const StalledEndpoint&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
  int port() const { return m_port; }

  // True when a client has connected and, having sent what it had, still
  // holds the connection open: its transfer is still waiting for a reply.
  bool ClientStillWaiting() {
    u_long nonBlocking = 1;
    ioctlsocket(m_listener, FIONBIO, &nonBlocking);
    m_client = accept(m_listener, nullptr, nullptr);
    if (m_client == INVALID_SOCKET) return false;
    ioctlsocket(m_client, FIONBIO, &nonBlocking);
    char chunk[4096];
    for (;;) {
      const int got = recv(m_client, chunk, sizeof(chunk), 0);
      if (got > 0) continue;
      return got < 0 && WSAGetLastError() == WSAEWOULDBLOCK;
    }
  }

 private:
  SOCKET m_listener = INVALID_SOCKET;
  SOCKET m_client = INVALID_SOCKET;
  int m_port = 0;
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
