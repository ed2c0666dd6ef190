// The QOS client against the loopback QOS server stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cqos/cqos_internal.h"
#include "standins/qos_server/qos_server_standin.h"

namespace {

// A bound on what must merely end, however loaded the machine; and the
// least a client that waited for a silent server's three answers takes.
constexpr DWORD kEndsWithinMs = 30000;
// Below 3 x 2000 ms, so coarse tick counts do not fail a client that did wait its full time.
constexpr DWORD kThreeWaitsMs = 5800;

QosServerConfig Config(QosAnswer answer, const char* ip = "127.0.0.1") {
  QosServerConfig config;
  config.bind_ip = ip;
  config.answer = answer;
  config.lifetime_ms = 30000;
  return config;
}

struct InitResult {
  int code;
  std::string error;
  DWORD elapsed_ms;
  cqos_handle* handle;
};

// Times one cqos_init with GetTickCount; the unsigned subtraction stays right across a 32-bit
// wrap. The zeroed buffer leaves error empty when init writes nothing.
InitResult Init(int32_t business_id, const char* address, uint16_t port) {
  char error[1024] = {};
  cqos_handle* handle = nullptr;
  const DWORD start = GetTickCount();
  int code = cqos_init(&handle, business_id, address, port, error, sizeof error);
  return {code, error, GetTickCount() - start, handle};
}

TEST(CqosClient, SucceedsWhenTheServerListsItselfFirst) {
  QosServerStandin server(Config(QosAnswer::kListSelf));
  ASSERT_TRUE(server.Start());
  InitResult r = Init(0, "127.0.0.1", server.port());
  ASSERT_EQ(0, r.code) << r.error;
  ASSERT_NE(nullptr, r.handle);
  EXPECT_EQ("", r.error);
  EXPECT_EQ(0, cqos_find_connd_by_ip(r.handle, "127.0.0.1"));
  EXPECT_EQ(-1, cqos_find_connd_by_ip(r.handle, "127.0.0.2"));
  const cqos_connd_result& result = r.handle->results[0];
  EXPECT_EQ(24u, result.flags);  // connection and game-server lists
  EXPECT_EQ(1, result.connd_count);
  EXPECT_EQ(server.port(), result.connds[0].port);
  EXPECT_STREQ("255.255.255.0", result.mask);
  ASSERT_EQ(2, result.game_count);
  EXPECT_STREQ("10.20.30.2", result.games[1]);
  EXPECT_EQ(2, result.group_id);
  EXPECT_EQ(CQOS_STATE_DONE, r.handle->states[0].state);

  Sleep(100);  // nothing beyond the one request may follow
  std::vector<QosRequestSeen> seen = server.requests();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(QOS_GET_REQ, seen[0].cmd);
  EXPECT_EQ(100, seen[0].business_id);  // not the caller's business id
  EXPECT_EQ(0x18, seen[0].flags);
  // The handle keeps the sequence number it sent; the kWrongSeqOnce case shows an answer with
  // another one is not counted.
  EXPECT_EQ(r.handle->seq, seen[0].seq);

  // cqos_destroy also clears the caller's pointer.
  EXPECT_EQ(0, cqos_destroy(&r.handle));
  EXPECT_EQ(nullptr, r.handle);
}

TEST(CqosClient, SilentServerGetsThreeRequestsTwoSecondsApart) {
  QosServerStandin server(Config(QosAnswer::kSilent));
  ASSERT_TRUE(server.Start());
  InitResult r = Init(0, "127.0.0.1", server.port());
  EXPECT_EQ(-1, r.code);
  EXPECT_EQ("cqos_get_qosconnd_iplist fail", r.error);
  EXPECT_GE(r.elapsed_ms, kThreeWaitsMs);
  std::vector<QosRequestSeen> seen = server.requests();
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(seen[0].seq + 1, seen[1].seq);
  EXPECT_EQ(seen[0].seq + 2, seen[2].seq);
  EXPECT_GE(seen[1].tick - seen[0].tick, 1800u);
  EXPECT_GE(seen[2].tick - seen[1].tick, 1800u);
}

// A wrong sequence or command once costs one more request yet still succeeds. Version 9, an empty
// list or too long a list fails after one request, with no retry.
TEST(CqosClient, AnswersThatDoNotCountOrCannotBeRead) {
  struct Case {
    QosAnswer answer;
    int code;
    const char* error;
    size_t requests;
  } cases[] = {
      {QosAnswer::kWrongSeqOnce, 0, "", 2},
      {QosAnswer::kWrongCmdOnce, 0, "", 2},
      {QosAnswer::kVersion9, -1, "cqos_get_qosconnd_iplist fail", 1},
      {QosAnswer::kListEmpty, -1, "cqos_get_qosconnd_iplist fail", 1},
      {QosAnswer::kListTooMany, -1, "cqos_get_qosconnd_iplist fail", 1},
  };
  for (const Case& c : cases) {
    QosServerStandin server(Config(c.answer));
    ASSERT_TRUE(server.Start());
    InitResult r = Init(0, "127.0.0.1", server.port());
    // The answer's enum value identifies the failing case in messages.
    const int which = static_cast<int>(c.answer);
    EXPECT_EQ(c.code, r.code) << which;
    EXPECT_EQ(c.error, r.error) << which;
    EXPECT_LT(r.elapsed_ms, kEndsWithinMs) << which;
    Sleep(50);
    EXPECT_EQ(c.requests, server.requests().size()) << which;
    // On failure the handle is null, which cqos_destroy accepts, as LookupWithoutRecords shows.
    cqos_destroy(&r.handle);
  }
}

TEST(CqosClient, EmptyOrUnusableAddressFailsPromptly) {
  // None of these gives a reachable server, so init must fail without the three waits a silent
  // server causes.
  for (const char* address : {"", "255.255.255.255", "1.2.3.4.5.6"}) {
    InitResult r = Init(0, address, 8000);
    EXPECT_EQ(-1, r.code) << address;
    EXPECT_EQ("cqos_get_qosconnd_iplist fail", r.error) << address;
    EXPECT_LT(r.elapsed_ms, kThreeWaitsMs) << address << ": waited for answers from nowhere";
    EXPECT_EQ(nullptr, r.handle);
  }
}

// An 8-byte buffer receives the message's first seven characters and a NUL; a null buffer of size
// 0 still yields -1.
TEST(CqosClient, ErrorTextIsCutToTheBuffer) {
  char error[8];
  memset(error, 'x', sizeof error);
  cqos_handle* handle = nullptr;
  EXPECT_EQ(-1, cqos_init(&handle, 0, "", 8000, error, 8));
  EXPECT_STREQ("cqos_ge", error);
  EXPECT_EQ(-1, cqos_init(&handle, 0, "", 8000, nullptr, 0));
}

TEST(CqosClient, LookupWithoutRecords) {
  // A null handle and a zero-initialised one without results both give -1, and destroying a null
  // pointer returns 0.
  EXPECT_EQ(-1, cqos_find_connd_by_ip(nullptr, "127.0.0.1"));
  cqos_handle empty{};
  EXPECT_EQ(-1, cqos_find_connd_by_ip(&empty, "127.0.0.1"));
  cqos_handle* none = nullptr;
  EXPECT_EQ(0, cqos_destroy(&none));
}

// A second connection server on 127.0.0.2, run natively by
// run_with_qos_server.sh: a socket Wine binds to 127.0.0.2 would answer from
// 127.0.0.1, which the client's connected socket rightly ignores.
class CqosSecondServer : public ::testing::Test {
 protected:
  // Skips unless the script exported all three variables.
  void SetUp() override {
    const char* ip = getenv("QOS_STANDIN_IP");
    const char* port = getenv("QOS_STANDIN_PORT");
    const char* log = getenv("QOS_STANDIN_LOG");
    if (ip == nullptr || port == nullptr || log == nullptr) {
      GTEST_SKIP() << "needs run_with_qos_server.sh";
    }
    ip_ = ip;
    port_ = static_cast<uint16_t>(atoi(port));
    // The log path is a native path; the Z: prefix and backslashes give Wine's name for the same
    // file.
    log_ = std::string("Z:") + log;
    for (char& c : log_) {
      if (c == '/') c = '\\';
    }
  }

  // The requests the native server logged, one JSON object per line.
  std::vector<std::string> LoggedRequests() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  InitResult InitAgainstListOfIt(int32_t business_id) {
    QosServerConfig config = Config(QosAnswer::kListOther);
    config.other_ip = ip_;
    config.other_port = port_;
    server_.reset(new QosServerStandin(config));
    EXPECT_TRUE(server_->Start());
    return Init(business_id, "127.0.0.1", server_->port());
  }

  std::string ip_;
  uint16_t port_ = 0;
  std::string log_;
  std::unique_ptr<QosServerStandin> server_;
};

TEST_F(CqosSecondServer, IsAskedOnceWithTheCallersBusinessId) {
  InitResult r = InitAgainstListOfIt(42);
  EXPECT_EQ(-1, r.code);
  EXPECT_EQ("cqos_find_connd_by_ip fail", r.error);
  EXPECT_EQ(nullptr, r.handle);
  // Failing must come before the 2900 ms a silent second server is given.
  EXPECT_LT(r.elapsed_ms, 2900u) << "waited as for a silent server";
  std::vector<std::string> asked = LoggedRequests();
  ASSERT_EQ(1u, asked.size());
  EXPECT_NE(std::string::npos, asked[0].find("\"cmd\": 3,")) << asked[0];
  EXPECT_NE(std::string::npos, asked[0].find("\"business_id\": 42,")) << asked[0];
  EXPECT_NE(std::string::npos, asked[0].find("\"flags\": 8,")) << asked[0];
  // The request to the second server carries the sequence number after the one sent to the first.
  const std::string seq = "\"seq\": " + std::to_string(server_->requests()[0].seq + 1) + ",";
  EXPECT_NE(std::string::npos, asked[0].find(seq)) << asked[0];
}

TEST_F(CqosSecondServer, IsWaitedForThreeSecondsWhenSilent) {
  InitResult r = InitAgainstListOfIt(0);
  EXPECT_EQ(-1, r.code);
  EXPECT_EQ("cqos_find_connd_by_ip fail", r.error);
  // The second server, when silent, gets one request and about three seconds, unlike the three
  // two-second tries the first server gets.
  EXPECT_GE(r.elapsed_ms, 2900u);
  EXPECT_LT(r.elapsed_ms, kEndsWithinMs);
  EXPECT_EQ(1u, LoggedRequests().size());
}

}  // namespace
