// The exit's grace for the queued data reports ends when those reports are
// done, not on a message: the marker a worker once answered (WM_APP+1),
// posted by another program to every thread during the grace, does not cut
// it short. The exit is final for the process, so this program holds this
// one case.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/scoped_handle.h"
#include "http_util/curl_wrapper.h"
#include "http_util/http_mgr.h"
#include "http_util/main_thread.h"
#include "tests/support/loopback_listener.h"

using omra_kiv::http_util::http_mgr;
using omra_kiv::http_util::http_res;

namespace {

// Far longer than the test holds the report: only the report's end may
// end the wait.
constexpr DWORD kGraceMs = 120000;
// How many markers are posted, and how far apart, before the report is
// answered: time for an exit that wrongly takes the marker to return.
constexpr int kMarkerRounds = 20;
constexpr DWORD kMarkerPauseMs = 50;

// A loopback port that answers its one request only when told to.
class HeldEndpoint {
 public:
  std::string Url() const { return m_listener.Url(); }
  int port() const { return m_listener.port(); }

  // Blocks until a client has sent a request ending in `last`.
  bool TakeRequest(const std::string& last) {
    m_client = m_listener.TakeClient();
    if (m_client == INVALID_SOCKET) return false;
    std::string received;
    char chunk[4096];
    while (received.find(last) == std::string::npos) {
      const int got = recv(m_client, chunk, sizeof(chunk), 0);
      if (got <= 0) return false;
      received.append(chunk, static_cast<size_t>(got));
    }
    return true;
  }
  void Answer() {
    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send(m_client, reply, sizeof(reply) - 1, 0);
    shutdown(m_client, SD_SEND);
  }

 private:
  testsupport::LoopbackListener m_listener;
  SOCKET m_client = INVALID_SOCKET;
};

// Posts to every thread of this process but the caller and `spared`.
void PostToOtherThreads(DWORD spared, UINT msg) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.is_valid()) return;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    if (entry.th32ThreadID == spared || entry.th32ThreadID == GetCurrentThreadId()) continue;
    PostThreadMessageW(entry.th32ThreadID, msg, 0, 0);
  }
}

TEST(ReportsExitMarkerTest, AMarkerPostedDuringTheGraceDoesNotEndIt) {
  const DWORD mainThread = GetMainThreadId();
  HeldEndpoint held;
  ASSERT_NE(held.port(), 0);
  http_mgr::SetReportsGraceAtExit(kGraceMs);
  const std::string body = "cqos={\"tag\":\"held\"}";
  ASSERT_GT(CurlWrapper::PostForm(held.Url(), body, mainThread, [](const http_res&) {}), 0);
  std::atomic<bool> requestSeen{false};
  std::atomic<bool> answered{false};
  std::thread endpoint([&] {
    requestSeen = held.TakeRequest("\"held\"}");
    // The exit is waiting now or soon: markers all through it.
    for (int round = 0; round < kMarkerRounds; ++round) {
      PostToOtherThreads(mainThread, WM_APP + 1);
      Sleep(kMarkerPauseMs);
    }
    answered = true;
    held.Answer();
  });

  http_mgr::Shutdown();  // what process exit runs
  const bool answeredAtReturn = answered;
  endpoint.join();

  ASSERT_TRUE(requestSeen) << "the report never reached its endpoint";
  EXPECT_TRUE(answeredAtReturn) << "the exit stopped waiting before the queued report was done";
}

}  // namespace
