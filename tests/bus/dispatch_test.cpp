// The bus registry and dispatch: which handler answers, in which order
// subscribers run, what destruction removes, re-entrant handlers, threads,
// announcements and the string-form adapters. Every test uses names of its
// own, since the tables are process-wide.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bus/control_base.h"
#include "bus/messages.h"

namespace {

// Every table these tests inspect lives in this one process-wide instance, so no entry is cleared
// between tests.
comm_center& Bus() { return comm_center::instance(); }

// A message whose name a test picks, so that tests never share table entries.
class test_msg : public msg_base {
 public:
  // Dispatch routes by this name; a test_msg is never serialized here, so its JSON methods do
  // nothing.
  explicit test_msg(const std::string& routing_name) : msg_base(routing_name.c_str()) {}
  int from_json(const Json::Value&) override { return 0; }
  int to_json(Json::Value&) const override { return 0; }
  // Each handler pushes its label, so seen shows which handlers ran and in what order; value lets
  // one handler pass something to a later one.
  std::vector<std::string> seen;
  int value = 0;
};

std::shared_ptr<test_msg> Msg(const std::string& name) { return std::make_shared<test_msg>(name); }

// Every message sent under these test names is a test_msg, which is what makes the static cast
// hold.
test_msg& As(const std::shared_ptr<msg_base>& m) { return static_cast<test_msg&>(*m); }

// A component that records what it was called with.
class probe : public control_base {
 public:
  explicit probe(std::string label) : label_(std::move(label)) {}

  // The handlers capture this, so they may run only while the probe lives; the destruction tests
  // show the bus drops a probe's entries when it goes.
  void serve(const std::string& name) {
    register_service(name.c_str(),
                     [this](const std::shared_ptr<msg_base>& m) { As(m).seen.push_back(label_); });
  }
  void listen(const std::string& name) {
    subscribe_broadcast(name.c_str(),
                        [this](const std::shared_ptr<msg_base>& m) { As(m).seen.push_back(label_); });
  }

 private:
  std::string label_;
};

TEST(BusRegistry, ServiceWithoutServerLeavesTheMessageAlone) {
  auto login = std::make_shared<i_service_get_login_info>();
  invoke_service(login);
  // An unanswered service keeps its default fields, serialized with the keys in alphabetical
  // order.
  EXPECT_EQ(login->to_string(),
            "{\"is_login\":0,\"kiv_id\":0,\"kiv_ticket\":\"\",\"name\":\"\",\"uin\":0}\n");

  auto repo = std::make_shared<i_service_get_repo_info>();
  invoke_service(repo);
  EXPECT_EQ(repo->repo_info.game_id, 0u);
  EXPECT_EQ(repo->repo_info.version_id, "");

  // Both calls accept a null message and return without effect.
  invoke_service(nullptr);
  send_broadcast(nullptr);
}

TEST(BusRegistry, StringServiceAloneIsNeverInvoked) {
  probe a("a");
  bool called = false;
  // The string-form service sits in a table of its own, and the typed invoke_service does not fall
  // back to it.
  a.register_string_service("reg.string_only", [&](const char*, std::string&) { called = true; });
  auto m = Msg("reg.string_only");
  invoke_service(m);
  EXPECT_FALSE(called);
  EXPECT_TRUE(m->seen.empty());
  EXPECT_TRUE(Bus().has_string_service("reg.string_only"));
  EXPECT_FALSE(Bus().has_service("reg.string_only"));
}

TEST(BusRegistry, LastServiceRegistrationWinsAndOnlyItsOwnerRemovesIt) {
  auto a = std::make_unique<probe>("a");
  auto b = std::make_unique<probe>("b");
  a->serve("reg.last_wins");
  b->serve("reg.last_wins");

  auto m = Msg("reg.last_wins");
  invoke_service(m);
  EXPECT_EQ(m->seen, std::vector<std::string>{"b"});

  // Destroying a, whose registration b already replaced, must not remove b's entry.
  a.reset();
  m = Msg("reg.last_wins");
  invoke_service(m);
  EXPECT_EQ(m->seen, std::vector<std::string>{"b"}) << "destroying A leaves B's registration";

  b.reset();
  EXPECT_FALSE(Bus().has_service("reg.last_wins"));
  m = Msg("reg.last_wins");
  invoke_service(m);
  EXPECT_TRUE(m->seen.empty()) << "A's registration does not come back";
}

TEST(BusRegistry, EmptyServiceHandlerDoesNothing) {
  probe a("a");
  // A null handler is stored, yet invoking the service neither throws nor changes the message.
  a.register_service("reg.empty_service", nullptr);
  auto m = Msg("reg.empty_service");
  invoke_service(m);
  EXPECT_TRUE(m->seen.empty());
}

TEST(BusRegistry, SubscribersRunInOrderOnTheSameObject) {
  probe a("a"), b("b"), c("c");
  // Every subscriber gets the same message object, in subscription order, so the value a sets is
  // what b reads.
  a.subscribe_broadcast("reg.order", [](const std::shared_ptr<msg_base>& m) {
    As(m).value = 7;
    As(m).seen.push_back("a");
  });
  b.subscribe_broadcast("reg.order", [](const std::shared_ptr<msg_base>& m) {
    As(m).seen.push_back(As(m).value == 7 ? "b saw a" : "b missed a");
  });
  c.listen("reg.order");

  auto m = Msg("reg.order");
  send_broadcast(m);
  EXPECT_EQ(m->seen, (std::vector<std::string>{"a", "b saw a", "c"}));
}

TEST(BusRegistry, DoubleSubscriptionIsCalledTwiceAndRemovedWhole) {
  auto a = std::make_unique<probe>("a");
  probe other("other");
  a->listen("reg.twice");
  other.listen("reg.twice");
  a->listen("reg.twice");

  auto m = Msg("reg.twice");
  send_broadcast(m);
  EXPECT_EQ(m->seen, (std::vector<std::string>{"a", "other", "a"}));

  a.reset();
  // Destroying a removes both of its entries at once; only other's remains.
  EXPECT_EQ(Bus().subscriber_count("reg.twice"), 1u);
  m = Msg("reg.twice");
  send_broadcast(m);
  EXPECT_EQ(m->seen, std::vector<std::string>{"other"});
}

TEST(BusRegistry, DestroyingRemovesEverythingOfTheOwnerAndNothingElse) {
  probe keeper("keeper");
  keeper.serve("reg.keep_service");
  keeper.listen("reg.keep_broadcast");
  { probe idle("idle"); }
  {
    probe leaver("leaver");
    leaver.serve("reg.leave_service");
    // One owner may hold the typed and the string service under the same name; destruction removes
    // both.
    leaver.register_string_service("reg.leave_service", [](const char*, std::string&) {});
    leaver.listen("reg.keep_broadcast");
    leaver.subscribe_string_broadcast("reg.leave_string", [](const char*) {});
    EXPECT_EQ(Bus().subscriber_count("reg.keep_broadcast"), 2u);
  }
  EXPECT_FALSE(Bus().has_service("reg.leave_service"));
  EXPECT_FALSE(Bus().has_string_service("reg.leave_service"));
  EXPECT_EQ(Bus().string_subscriber_count("reg.leave_string"), 0u);
  EXPECT_TRUE(Bus().has_service("reg.keep_service"));
  EXPECT_EQ(Bus().subscriber_count("reg.keep_broadcast"), 1u);
}

TEST(BusRegistry, HandlerExceptionLeavesTheBroadcastAndSkipsLaterSubscribers) {
  probe a("a"), b("b");
  a.subscribe_broadcast("reg.throws",
                        [](const std::shared_ptr<msg_base>&) { throw std::runtime_error("x"); });
  b.listen("reg.throws");
  auto m = Msg("reg.throws");
  // The exception leaves send_broadcast unhandled, and b, subscribed after a, never runs.
  EXPECT_THROW(send_broadcast(m), std::runtime_error);
  EXPECT_TRUE(m->seen.empty());
  // A count of 1 means the bus kept no copy of the message once the exception passed.
  EXPECT_EQ(m.use_count(), 1) << "the bus released its reference on the way out";
}

TEST(BusRegistry, EmptySubscriberHandlerFailsTheBroadcastAtItsTurn) {
  probe a("a"), empty("empty"), c("c");
  a.listen("reg.empty_subscriber");
  // The null subscriber keeps its slot, so the walk throws when it gets there, after a and before
  // c.
  empty.subscribe_broadcast("reg.empty_subscriber", nullptr);
  c.listen("reg.empty_subscriber");
  auto m = Msg("reg.empty_subscriber");
  EXPECT_THROW(send_broadcast(m), std::bad_function_call);
  EXPECT_EQ(m->seen, std::vector<std::string>{"a"});
}

TEST(BusRegistry, HookRunsBeforeSubscribers) {
  static std::vector<std::string>* events = nullptr;
  std::vector<std::string> log;
  events = &log;
  // The hook receives the context given with it, 77, and the message name, for every broadcast,
  // including one nobody subscribes to.
  Bus().set_broadcast_hook(
      [](uint32_t context, const char* name) {
        events->push_back("hook " + std::to_string(context) + " " + name);
      },
      77);
  probe a("a");
  a.subscribe_broadcast("reg.hooked", [&](const std::shared_ptr<msg_base>&) { log.push_back("subscriber"); });
  send_broadcast(Msg("reg.hooked"));
  send_broadcast(Msg("reg.nobody"));
  // Clearing the hook leaves subscribers alone: the third broadcast adds only "subscriber".
  Bus().set_broadcast_hook(nullptr, 0);
  send_broadcast(Msg("reg.hooked"));
  EXPECT_EQ(log, (std::vector<std::string>{"hook 77 reg.hooked", "subscriber", "hook 77 reg.nobody",
                                           "subscriber"}));
}

// Handlers that change the tables while a dispatch walks them.
TEST(BusReentrancy, SubscriberDestroyingALaterSubscriberStopsItsCall) {
  probe first("first");
  auto second = std::make_unique<probe>("second");
  probe third("third");
  first.subscribe_broadcast("re.destroy_later", [&](const std::shared_ptr<msg_base>& m) {
    As(m).seen.push_back("first");
    // Destroying second during first's call removes its entry before the walk reaches it, so
    // second is skipped and third still runs.
    second.reset();
  });
  second->listen("re.destroy_later");
  third.listen("re.destroy_later");

  auto m = Msg("re.destroy_later");
  send_broadcast(m);
  EXPECT_EQ(m->seen, (std::vector<std::string>{"first", "third"}));
}

TEST(BusReentrancy, SubscriberMayDestroyItself) {
  auto self = std::make_unique<probe>("self");
  probe after("after");
  std::string captured = "state captured by the handler";
  self->subscribe_broadcast("re.destroy_self", [&self, captured](const std::shared_ptr<msg_base>& m) {
    // The handler being called outlives the removal of its entry, so the lambda's own copy of
    // captured is still readable after the reset.
    self.reset();
    As(m).seen.push_back(captured);  // the handler object outlives its owner's removal
  });
  after.listen("re.destroy_self");

  auto m = Msg("re.destroy_self");
  send_broadcast(m);
  EXPECT_EQ(m->seen, (std::vector<std::string>{captured, "after"}));
  EXPECT_EQ(Bus().subscriber_count("re.destroy_self"), 1u);
}

TEST(BusReentrancy, SubscriptionMadeDuringABroadcastStartsWithTheNext) {
  probe a("a"), late("late");
  bool subscribed = false;
  a.subscribe_broadcast("re.late", [&](const std::shared_ptr<msg_base>& m) {
    As(m).seen.push_back("a");
    // The flag stops the second broadcast from subscribing late a second time.
    if (!subscribed) {
      subscribed = true;
      late.listen("re.late");
    }
  });
  auto m = Msg("re.late");
  send_broadcast(m);
  // A subscription added while a walk runs is first called by the next broadcast.
  EXPECT_EQ(m->seen, std::vector<std::string>{"a"});
  m = Msg("re.late");
  send_broadcast(m);
  EXPECT_EQ(m->seen, (std::vector<std::string>{"a", "late"}));
}

TEST(BusReentrancy, ServiceMayReplaceOrDestroyItselfWhileAnswering) {
  auto server = std::make_unique<probe>("server");
  probe replacement("replacement");
  std::string captured = "answered";
  // The replacement registers before the server is destroyed; that destruction must not remove the
  // replacement's entry, and the running handler finishes with its copied string.
  server->register_service("re.service", [&, captured](const std::shared_ptr<msg_base>& m) {
    replacement.serve("re.service");
    server.reset();
    As(m).seen.push_back(captured);
  });
  auto m = Msg("re.service");
  invoke_service(m);
  EXPECT_EQ(m->seen, std::vector<std::string>{"answered"});
  m = Msg("re.service");
  invoke_service(m);
  EXPECT_EQ(m->seen, std::vector<std::string>{"replacement"});
}

TEST(BusReentrancy, BroadcastFromInsideAHandler) {
  probe a("a"), b("b");
  a.subscribe_broadcast("re.outer", [](const std::shared_ptr<msg_base>& m) {
    auto inner = Msg("re.inner");
    // A broadcast of another name runs to completion inside the outer handler, so the outer
    // message can copy its result.
    send_broadcast(inner);
    As(m).seen = inner->seen;
  });
  b.listen("re.inner");
  auto m = Msg("re.outer");
  send_broadcast(m);
  EXPECT_EQ(m->seen, std::vector<std::string>{"b"});
}

TEST(BusThreads, ConcurrentServiceCallsWhileTheTablesChange) {
  std::atomic<int> answered{0};
  probe reporter("reporter");
  reporter.register_message_service<i_service_data_report>(
      [&](const std::shared_ptr<i_service_data_report>& report) {
        report->mac_id = "filled";
        ++answered;
      });

  constexpr int kThreads = 4;
  constexpr int kCallsPerThread = 5000;
  std::atomic<int> filled{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        auto report = std::make_shared<i_service_data_report>();
        invoke_service(report);
        filled += report->mac_id == "filled" ? 1 : 0;
      }
    });
  }
  // Meanwhile the UI thread keeps registering and removing other entries.
  for (int i = 0; i < 2000; ++i) {
    probe churn("churn");
    churn.serve("thr.churn_service");
    churn.listen("thr.churn_broadcast");
    send_broadcast(Msg("thr.churn_broadcast"));
  }
  for (std::thread& t : senders) {
    t.join();
  }
  EXPECT_EQ(answered.load(), kThreads * kCallsPerThread);
  EXPECT_EQ(filled.load(), kThreads * kCallsPerThread);
}

TEST(BusThreads, ConcurrentBroadcastsReachEverySubscriber) {
  std::atomic<int> calls{0};
  probe a("a"), b("b");
  auto count = [&](const std::shared_ptr<msg_base>&) { ++calls; };
  a.subscribe_broadcast("thr.broadcast", count);
  b.subscribe_broadcast("thr.broadcast", count);
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        send_broadcast(Msg("thr.broadcast"));
      }
    });
  }
  for (std::thread& t : senders) {
    t.join();
  }
  // Each of the 8000 broadcasts reaches both subscribers: 4 × 2000 × 2 = 16000 calls.
  EXPECT_EQ(calls.load(), 4 * 2000 * 2);
}

// Announcements to outside listeners.
std::vector<std::string>* g_heard = nullptr;

// The text is copied by its length, not up to a terminator.
void ListenerLow(int32_t key, const char* text, uint32_t length) {
  g_heard->push_back(std::to_string(key) + ":" + std::string(text, length));
}
void ListenerHigh(int32_t key, const char* text, uint32_t length) { ListenerLow(key, text, length); }

TEST(BusAnnouncements, FirstSubscriptionOfANameIsAnnouncedOnce) {
  std::vector<std::string> heard;
  g_heard = &heard;
  // Listeners are kept under keys, and setting a key to nullptr removes its listener.
  Bus().set_outside_listener(5, ListenerHigh);
  Bus().set_outside_listener(-3, ListenerLow);
  {
    probe a("a");
    a.subscribe_string_broadcast("ann.name", [](const char*) {});
    // A string and a typed subscription here, and a new one after this owner is gone, still give
    // one announcement per listener.
    a.listen("ann.name");
  }
  probe again("again");
  again.listen("ann.name");
  Bus().set_outside_listener(5, nullptr);
  Bus().set_outside_listener(-3, nullptr);

  const std::string text = "{\"cmd\":\"ann.name\",\"data\":\"\",\"type\":1}\n";
  // The listener under -3 hears the name before the one under 5.
  EXPECT_EQ(heard, (std::vector<std::string>{"-3:" + text, "5:" + text}));
  EXPECT_TRUE(Bus().is_name_announced("ann.name"));
}

TEST(BusAnnouncements, WithoutListenersANameIsNotedButNotAnnounced) {
  probe a("a");
  a.listen("ann.unheard");
  // With no listener set, the name is still recorded as noted but not as announced.
  EXPECT_TRUE(Bus().is_name_noted("ann.unheard"));
  EXPECT_FALSE(Bus().is_name_announced("ann.unheard"));
  EXPECT_FALSE(Bus().is_name_noted("ann.never_subscribed"));
}

// The typed registration helpers and the string-form adapters.
TEST(BusAdapters, MessageServiceRegistersBothFormsAndChecksTheType) {
  probe server("server");
  int calls = 0;
  server.register_message_service<i_service_get_login_info>(
      [&](const std::shared_ptr<i_service_get_login_info>& login) {
        ++calls;
        login->is_login = 1;
      });
  EXPECT_TRUE(Bus().has_string_service("i_service_get_login_info"));
  EXPECT_TRUE(Bus().has_service("i_service_get_login_info"));

  auto login = std::make_shared<i_service_get_login_info>();
  invoke_service(login);
  EXPECT_EQ(login->is_login, 1);

  // A message of another type sent under this name is not this service's.
  auto misnamed = std::make_shared<i_service_switch_login_status>();
  // Renaming a message of another type to this service's name does not reach the typed handler:
  // calls stays 1.
  misnamed->name = "i_service_get_login_info";
  invoke_service(misnamed);
  EXPECT_EQ(calls, 1);
}

TEST(BusAdapters, StringServiceAnswersWithTheFilledMessage) {
  uint32_t seen_seq = 0;
  int32_t seen_branch = 0;
  string_service_handler adapter =
      string_service_adapter<i_service_get_mini_game_info>(typed_handler<i_service_get_mini_game_info>(
          [&](const std::shared_ptr<i_service_get_mini_game_info>& info) {
            seen_seq = info->seq_num_;
            seen_branch = info->branch_id;
            info->game_id = 9;
          }));
  std::string response;
  // The request fills seq_num_ and branch_id; the response is the message after the handler ran,
  // keys in alphabetical order and without seq_num_.
  adapter("{\"seq_num_\":7,\"branch_id\":3}", response);
  EXPECT_EQ(seen_seq, 7u);
  EXPECT_EQ(seen_branch, 3);
  EXPECT_EQ(response,
            "{\"branch_id\":3,\"game_id\":9,\"is_for_launcher\":0,\"mini_need_size\":0,"
            "\"need_login_pack_cfg\":0,\"promote_id\":\"0\",\"version_id\":0}\n");

  // A number written as a string, an array, text that is not JSON and an empty request each still
  // reach the handler, with a fresh message whose seq_num_ is 0.
  for (const char* request : {"{\"seq_num_\":\"7\"}", "[7]", "nonsense", ""}) {
    seen_seq = 99;
    adapter(request, response);
    EXPECT_EQ(seen_seq, 0u) << request;
  }
}

TEST(BusAdapters, StringSubscriptionParsesIntoAFreshMessage) {
  std::string seen;
  string_broadcast_handler adapter =
      string_broadcast_adapter<i_broadcast_tips_wnd_msg>(typed_handler<i_broadcast_tips_wnd_msg>(
          [&](const std::shared_ptr<i_broadcast_tips_wnd_msg>& m) { seen = m->msg; }));
  // The msg field holds JSON as a string; the handler gets it with one level of escaping removed.
  adapter("{\"msg\":\"{\\\"action\\\":1}\"}");
  EXPECT_EQ(seen, "{\"action\":1}");

  // An adapter made with no handler parses the text and returns without throwing.
  string_broadcast_handler silent = string_broadcast_adapter<i_broadcast_tips_wnd_msg>(nullptr);
  silent("{\"msg\":\"x\"}");
}

TEST(BusAdapters, MessageBroadcastSubscribesBothForms) {
  probe window("window");
  int calls = 0;
  window.subscribe_message_broadcast<i_broadcast_logout_success>(
      [&](const std::shared_ptr<i_broadcast_logout_success>&) { ++calls; });
  // subscribe_message_broadcast adds one entry to the string table and one to the typed table.
  EXPECT_EQ(Bus().string_subscriber_count("i_broadcast_logout_success"), 1u);
  EXPECT_EQ(Bus().subscriber_count("i_broadcast_logout_success"), 1u);
  send_broadcast(std::make_shared<i_broadcast_logout_success>());
  EXPECT_EQ(calls, 1);
}

}  // namespace
