// What the bus writes to the log: one line per broadcast, named by the
// message, and never a message's text (login messages carry a credential).
// LogConfig.ini beside this executable sends every level to the debugger,
// where the test sink catches it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/control_base.h"
#include "bus/messages.h"
#include "common/logger.h"

namespace {

// The sink takes a plain function that cannot carry the fixture, so lines reach the fixture's
// vector through this pointer, which is set only between SetUp and TearDown.
std::vector<std::wstring>* g_lines = nullptr;

void CaptureLine(const wchar_t* line) {
  if (g_lines != nullptr) g_lines->push_back(line);
}

class BroadcastLogTest : public testing::Test {
 protected:
  void SetUp() override {
    g_lines = &lines_;
    SetDebugSinkForTest(CaptureLine);
  }
  // The sink is removed before the pointer is cleared, so no line can arrive for a vector that is
  // gone.
  void TearDown() override {
    SetDebugSinkForTest(nullptr);
    g_lines = nullptr;
  }
  std::vector<std::wstring> lines_;
};

class listener : public control_base {};

TEST_F(BroadcastLogTest, EveryBroadcastLogsItsNameBeforeTheSubscribersRun) {
  send_broadcast(std::make_shared<i_broadcast_logout_success>());
  ASSERT_EQ(lines_.size(), 1u);
  // Only the end of the line is fixed; its start is checked for "[T" alone, and whatever lies
  // between is not checked.
  const std::wstring expected = L"[comm_center][T]send_broadcast:i_broadcast_logout_success, from cpp\n";
  ASSERT_GE(lines_[0].size(), expected.size());
  EXPECT_EQ(lines_[0].substr(lines_[0].size() - expected.size()), expected) << lines_[0];
  EXPECT_EQ(lines_[0].compare(0, 2, L"[T"), 0) << lines_[0];

  listener window;
  size_t lines_seen_by_subscriber = 0;
  window.subscribe_message_broadcast<i_broadcast_tips_wnd_msg>(
      [&](const std::shared_ptr<i_broadcast_tips_wnd_msg>&) { lines_seen_by_subscriber = lines_.size(); });
  lines_.clear();
  send_broadcast(std::make_shared<i_broadcast_tips_wnd_msg>());
  EXPECT_EQ(lines_.size(), 1u);
  // The subscriber already saw one line, so the broadcast's line is written before any subscriber
  // runs.
  EXPECT_EQ(lines_seen_by_subscriber, 1u);
}

TEST_F(BroadcastLogTest, LoginTicketNeverReachesTheLog) {
  listener login_server;
  // The ticket passes through a service answer, a broadcast and the string adapter with no
  // handler, three paths that each might log a message.
  login_server.register_message_service<i_service_get_login_info>(
      [](const std::shared_ptr<i_service_get_login_info>& login) { login->kiv_ticket = "TICKET-4711"; });
  auto login = std::make_shared<i_service_get_login_info>();
  login->kiv_ticket = "TICKET-4711";
  invoke_service(login);
  send_broadcast(login);
  std::string response;
  string_service_adapter<i_service_get_login_info>(nullptr)("{\"kiv_ticket\":\"TICKET-4711\"}", response);

  // Without at least one line the search below would also pass with logging turned off.
  ASSERT_FALSE(lines_.empty()) << "the broadcast line shows the log is on";
  for (const std::wstring& line : lines_) {
    EXPECT_EQ(line.find(L"TICKET"), std::wstring::npos) << line;
  }
}

}  // namespace
