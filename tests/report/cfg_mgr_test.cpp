// The version query against the loopback version service: the request it
// sends, what each reply shape broadcasts and caches, and the repo-info
// service before and after a reply.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/control_base.h"
#include "bus/repo_messages.h"
#include "http_util/curl_wrapper.h"
#include "http_util/main_thread.h"
#include "standin_test.h"
#include "report/cfg_mgr.h"

namespace {

// A generous bound for a reply to arrive through the message pump.
constexpr DWORD kWaitMs = 20000;

// Stands in for the controller: its game-information service and the two
// settings the version query reads from it.
class FakeController : public control_base, public CfgMgrOwner {
 public:
  // Every service call counts in calls. mini_need_size 5000 is what the repo-info service reports
  // as total_size before any reply.
  FakeController() {
    register_message_service<i_service_get_mini_game_info>(
        [this](const std::shared_ptr<i_service_get_mini_game_info>& info) {
          ++calls;
          info->game_id = 900;
          info->branch_id = 9;
          info->mini_need_size = 5000;
          info->need_login_pack_cfg = need_login_pack_cfg;
          info->promote_id = "promo7";
        });
  }
  std::string GetRepoUri() const override { return repo_uri; }
  int32_t GetNeedLoginSetting() override { return need_login_setting; }

  std::string repo_uri;
  // -1 means there is no setting, so the game info's need_login_pack_cfg decides, as the
  // need-login test shows.
  int32_t need_login_setting = -1;
  int32_t need_login_pack_cfg = 0;
  int calls = 0;
};

// Records both broadcasts in the order they arrive.
class BroadcastLog : public control_base {
 public:
  BroadcastLog() {
    subscribe_message_broadcast<i_broadcast_repo_info_update>(
        [this](const std::shared_ptr<i_broadcast_repo_info_update>& m) {
          const RepoInfo& r = m->repo_info;
          events.push_back("update " + std::to_string(r.game_id) + " " + std::to_string(r.branch_id) + " " +
                           r.version_id + " " + std::to_string(r.total_size) + " " +
                           std::to_string(r.total_uncompress_size));
        });
    subscribe_message_broadcast<i_broadcast_version_info_respond>(
        [this](const std::shared_ptr<i_broadcast_version_info_respond>& m) {
          events.push_back("respond " + std::to_string(m->ret));
        });
  }
  std::vector<std::string> events;
};

class CfgMgrTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (HasFatalFailure()) return;
    controller_ = std::make_shared<FakeController>();
    controller_->repo_uri = standin_->HttpBase() + "/repo/morvessa";
    cfg_ = std::make_unique<CCfgMgr>(controller_);
  }

  void UseShape(const std::string& shape) {
    ASSERT_TRUE(standin_->Control("{\"version_shape\":\"" + shape + "\"}"));
  }

  // Completions of one thread arrive in submission order, so once a later
  // request has completed, the version reply has been handled.
  void WaitForQueuedReplies() {
    bool marker = false;
    ASSERT_GT(CurlWrapper::PostJson(standin_->HttpBase() + "/echo", "{}",
                                    [&marker](const omra_kiv::http_util::http_res&) { marker = true; }),
              0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return marker; }, kWaitMs));
  }

  RepoInfo AskRepoInfo() {
    auto request = std::make_shared<i_service_get_repo_info>();
    // CCfgMgr's repo-info service fills the request in place.
    invoke_service(request);
    return request->repo_info;
  }

  std::shared_ptr<FakeController> controller_;
  std::unique_ptr<CCfgMgr> cfg_;
};

TEST_F(CfgMgrTest, SendsTheGameInRequestBodyWithRefererAndContentType) {
  UseShape("ok");
  // The count is taken before Init so that only the request Init sends is examined.
  const size_t before = standin_->State()["version_requests"].size();
  cfg_->Init();
  WaitForQueuedReplies();
  const Json::Value requests = standin_->State()["version_requests"];
  ASSERT_EQ(requests.size(), before + 1);
  const Json::Value& sent = requests[requests.size() - 1];
  EXPECT_EQ(sent["path"].asString(), "/repo/morvessa");
  // The ids come from the fake game info (game 900, branch 9). Keys are in sorted order and the
  // body ends with a newline.
  EXPECT_EQ(sent["body"].asString(),
            "{\"branch_id\":\"9\",\"from_src\":\"pd_quillstart\",\"game_id\":\"900\","
            "\"zone_id\":\"0\"}\n");
  EXPECT_EQ(sent["headers"]["Referer"].asString(), standin_->HttpBase() + "/");
  EXPECT_EQ(sent["headers"]["Content-Type"].asString(), "application/json");
}

// The "ok" reply carries game 123, branch 2, version "1.0", size 15 and uncompressed size 27.
// Shapes with no events are those whose version information is refused, so nothing is broadcast at
// all.
TEST_F(CfgMgrTest, EachReplyShapeLeadsToItsBroadcastsAndCache) {
  const std::string ok = "update 123 2 1.0 15 27";
  struct Case {
    const char* shape;
    std::vector<std::string> events;
  } cases[] = {
      {"ok", {ok, "respond 0"}},
      {"error_code", {"respond 1001"}},
      {"error_code_real", {"respond 1001"}},
      {"error_code_string", {"respond 0"}},
      {"no_version_info", {}},
      {"null_version_info", {}},
      {"empty_version_info", {}},
      {"version_info_string", {}},
      {"version_info_number", {}},
      {"bad_repo_files", {}},
      {"repo_files_number", {}},
      {"deep_repo_files", {}},
      {"empty_repo_files", {"update 123 2 1.0 0 0", "respond 0"}},
      {"repo_files_array", {"update 123 2 1.0 0 0", "respond 0"}},
      {"sizes_as_strings", {"update 123 2 1.0 5 7", "respond 0"}},
      {"negative_sizes", {"update 123 2 1.0 0 0", "respond 0"}},
      {"repositories_not_objects", {"update 123 2 1.0 0 0", "respond 0"}},
      {"ids_not_strings", {"update 77 0 true 15 27", "respond 0"}},
      {"no_result", {"respond 0"}},
      {"result_not_object", {"respond 0"}},
      {"no_error_code", {"respond 0"}},
      {"top_array", {"respond 0"}},
      {"top_string", {"respond 0"}},
      {"deep_nesting", {"respond 0"}},
      {"comments", {"respond 0"}},
      {"not_json", {"respond 0"}},
      {"empty", {"respond 0"}},
      {"not_found", {"respond 0"}},  // an error status, even with a valid body
      // A version_id that is no short printable version string is no version
      // information: the rest of the reply still counts.
      {"long_version_id", {"update 123 2  15 27", "respond 0"}},
      {"version_id_over_the_bound", {"update 123 2  15 27", "respond 0"}},
      {"version_id_at_the_bound", {"update 123 2 1." + std::string(62, '2') + " 15 27", "respond 0"}},
      {"version_id_with_a_line_break", {"update 123 2  15 27", "respond 0"}},
      {"version_id_with_a_nul", {"update 123 2  15 27", "respond 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // A new CCfgMgr and a new log for each case, so a cache or a subscriber from an earlier case
    // cannot affect this one.
    auto cfg = std::make_unique<CCfgMgr>(controller_);
    BroadcastLog log;
    UseShape(c.shape);
    cfg->Init();
    WaitForQueuedReplies();
    EXPECT_EQ(log.events, c.events);
    // rfind with position 0 tests whether the first event starts with "update". Without an update,
    // the cache must still be empty.
    const bool updated = !c.events.empty() && c.events[0].rfind("update", 0) == 0;
    if (!updated) {
      EXPECT_EQ(cfg->repo_info().game_id, 0u);
      EXPECT_EQ(cfg->repo_info().version_id, "");
    }
  }
}

TEST_F(CfgMgrTest, RefusedConnectionAnnouncesRetZeroWithoutUpdate) {
  // Port 1 on loopback refuses the connection. That failure still broadcasts respond 0 but no
  // update.
  controller_->repo_uri = "http://127.0.0.1:1/repo";
  BroadcastLog log;
  cfg_->Init();
  WaitForQueuedReplies();
  EXPECT_EQ(log.events, std::vector<std::string>{"respond 0"});
}

TEST_F(CfgMgrTest, EmptyRepoUriSendsAndBroadcastsNothing) {
  controller_->repo_uri.clear();
  BroadcastLog log;
  const size_t before = standin_->State()["version_requests"].size();
  cfg_->Init();
  WaitForQueuedReplies();
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(standin_->State()["version_requests"].size(), before);
}

// Before a reply, the service answers from the controller's game info (900, 9, 5000). After a
// reply it uses the reply's fields, while promote_id still comes from the controller.
TEST_F(CfgMgrTest, RepoInfoServiceAnswersFromControllerThenFromTheReply) {
  UseShape("ok");
  RepoInfo before = AskRepoInfo();
  EXPECT_EQ(before.game_id, 900u);
  EXPECT_EQ(before.branch_id, 9);
  EXPECT_EQ(before.total_size, 5000u);
  EXPECT_EQ(before.promote_id, "promo7");

  cfg_->Init();
  WaitForQueuedReplies();
  RepoInfo after = AskRepoInfo();
  EXPECT_EQ(after.game_id, 123u);
  EXPECT_EQ(after.branch_id, 2);
  EXPECT_EQ(after.version_id, "1.0");
  EXPECT_EQ(after.total_size, 15u);
  EXPECT_EQ(after.total_uncompress_size, 27u);
  EXPECT_EQ(after.promote_id, "promo7");
}

TEST_F(CfgMgrTest, NeedLoginComesFromTheSettingElseFromTheGameInfo) {
  struct Case {
    int32_t setting;
    int32_t packCfg;
    bool expected;
  } cases[] = {{1, 0, true}, {0, 1, false}, {-1, 1, true}, {-1, 0, false}};
  // With an empty uri, Init sends no query, so need_login is decided without waiting.
  controller_->repo_uri.clear();  // no query needed here
  for (const Case& c : cases) {
    controller_->need_login_setting = c.setting;
    controller_->need_login_pack_cfg = c.packCfg;
    CCfgMgr cfg(controller_);
    cfg.Init();
    EXPECT_EQ(cfg.need_login(), c.expected) << c.setting << " " << c.packCfg;
  }
}

TEST_F(CfgMgrTest, ReplyAfterDestructionIsIgnored) {
  UseShape("ok");
  BroadcastLog log;
  cfg_->Init();
  // The manager is destroyed before its reply is handled. The reply must then broadcast nothing.
  cfg_.reset();
  WaitForQueuedReplies();
  EXPECT_TRUE(log.events.empty());
}

// Only an object or an array parses. Scalars, comments, truncated text and 3000 nested arrays are
// refused.
TEST(CfgMgrParseJson, AcceptsOnlyStrictObjectsAndArrays) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"{\"a\":1}", true}, {"[1,2]", true},
      {"", false},         {"\"text\"", false},
      {"7", false},        {"/* c */ {\"a\":1}", false},
      {"{\"a\":", false},  {std::string(3000, '[') + std::string(3000, ']'), false},
  };
  for (const Case& c : cases) {
    Json::Value value;
    // Only the first 20 characters are printed, so the deep-nesting case stays short in failure
    // messages.
    EXPECT_EQ(CCfgMgr::ParseJson(c.text, value), c.ok) << c.text.substr(0, 20);
  }
}

}  // namespace
