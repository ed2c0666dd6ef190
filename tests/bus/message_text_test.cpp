// The JSON text of every message and record type: defaults against golden
// texts, field order, round trips and the writer's text rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/messages.h"
#include "common/json_text.h"

namespace {

// Exactly one of the two factories is set: the message factory for msg_base types, the record
// factory for plain json_record types. declared_keys lists the field table in declaration order.
struct CatalogueCase {
  std::string type_name;
  std::function<std::unique_ptr<msg_base>()> make_message;
  std::function<std::unique_ptr<json_record>()> make_record;
  std::vector<std::string> declared_keys;
  std::string default_text;
};

// Walks the type's static field table up to the entry whose key is null, keeping declaration
// order.
template <class T>
std::vector<std::string> DeclaredKeys() {
  std::vector<std::string> keys;
  for (const field_entry<T>* f = T::field_table(); f->key != nullptr; ++f) {
    keys.push_back(f->key);
  }
  return keys;
}

template <class T>
CatalogueCase Message(const char* name, std::vector<std::string> keys, const char* text) {
  return {name, [] { return std::unique_ptr<msg_base>(new T); }, nullptr, std::move(keys), text};
}

template <class T>
CatalogueCase Record(const char* name, std::vector<std::string> keys, const char* text) {
  return {name, nullptr, [] { return std::unique_ptr<json_record>(new T); }, std::move(keys), text};
}

// A macro rather than a constant, so the nested RepoInfo text can be joined into other literals at
// compile time. Its keys appear alphabetically, unlike the declaration order in kRepoInfoKeys,
// because the written object lists keys sorted.
#define REPO_INFO_TEXT                                                   \
  "{\"branch_id\":0,\"game_id\":0,\"promote_id\":\"\",\"total_size\":0," \
  "\"total_uncompress_size\":0,\"version_id\":\"\"}"

const std::vector<std::string> kRepoInfoKeys = {
    "game_id", "branch_id", "total_size", "total_uncompress_size", "version_id", "promote_id"};

// Default texts follow fixed rules: numbers write 0, text writes "", empty lists write null,
// embedded records write a nested object, and a type with no fields writes null. Every text ends
// with one newline.
std::vector<CatalogueCase> Catalogue() {
  return {
      Message<RepoInfo>("RepoInfo", kRepoInfoKeys, REPO_INFO_TEXT "\n"),
      Message<i_service_get_repo_info>("i_service_get_repo_info", {"repo_info"},
                                       "{\"repo_info\":" REPO_INFO_TEXT "}\n"),
      Message<i_service_get_mini_game_info>(
          "i_service_get_mini_game_info",
          {"game_id", "branch_id", "version_id", "need_login_pack_cfg", "is_for_launcher", "mini_need_size",
           "promote_id"},
          "{\"branch_id\":0,\"game_id\":0,\"is_for_launcher\":0,\"mini_need_size\":0,"
          "\"need_login_pack_cfg\":0,\"promote_id\":\"\",\"version_id\":0}\n"),
      Message<i_broadcast_version_info_respond>("i_broadcast_version_info_respond", {"ret", "key_file_path"},
                                                "{\"key_file_path\":\"\",\"ret\":0}\n"),
      Message<i_broadcast_repo_info_update>("i_broadcast_repo_info_update", {"repo_info"},
                                            "{\"repo_info\":" REPO_INFO_TEXT "}\n"),
      Message<Header>("Header", {"from_src"}, "{\"from_src\":\"\"}\n"),
      Message<i_service_data_report>(
          "i_service_data_report",
          {"int_list", "head", "app_id", "game_id", "region_id", "uid", "login_channel_id", "mac_id",
           "client_version", "client_type", "channel_id", "action", "subaction", "ext_content"},
          "{\"action\":\"\",\"app_id\":\"\",\"channel_id\":\"\",\"client_type\":\"\","
          "\"client_version\":\"\",\"ext_content\":\"\",\"game_id\":0,"
          "\"head\":{\"from_src\":\"\"},\"int_list\":null,\"login_channel_id\":\"\","
          "\"mac_id\":\"\",\"region_id\":0,\"subaction\":\"\",\"uid\":\"\"}\n"),
      Message<i_service_get_login_info>(
          "i_service_get_login_info", {"is_login", "uin", "name", "kiv_id", "kiv_ticket"},
          "{\"is_login\":0,\"kiv_id\":0,\"kiv_ticket\":\"\",\"name\":\"\",\"uin\":0}\n"),
      Message<i_service_switch_login_status>("i_service_switch_login_status", {"status"}, "{\"status\":0}\n"),
      Message<i_service_show_not_login_tips>("i_service_show_not_login_tips", {}, "null\n"),
      Message<i_service_show_logout_tips>("i_service_show_logout_tips", {}, "null\n"),
      Message<i_broadcast_login_success>(
          "i_broadcast_login_success", {"uin", "name", "head_url", "login_type", "kiv_id", "account_type"},
          "{\"account_type\":0,\"head_url\":\"\",\"kiv_id\":0,\"login_type\":0,\"name\":\"\","
          "\"uin\":0}\n"),
      Message<i_broadcast_logout_success>("i_broadcast_logout_success", {"result"}, "{\"result\":0}\n"),
      Message<i_broadcast_tips_wnd_msg>("i_broadcast_tips_wnd_msg", {"msg"}, "{\"msg\":\"\"}\n"),
      Record<WarningTipsInfo>(
          "WarningTipsInfo", {"title", "content", "cancel_param", "confirm_param"},
          "{\"cancel_param\":\"\",\"confirm_param\":\"\",\"content\":\"\",\"title\":\"\"}\n"),
      Record<SaveAccInfoList>("SaveAccInfoList", {"count", "list"}, "{\"count\":0,\"list\":null}\n"),
      Record<AccDetailInfo>("AccDetailInfo", {"uin", "name", "head", "pwd_saved"},
                            "{\"head\":\"\",\"name\":\"\",\"pwd_saved\":0,\"uin\":0}\n"),
      Record<comm_center_data>("comm_center_data", {"type", "cmd", "data"},
                               "{\"cmd\":\"\",\"data\":\"\",\"type\":0}\n"),
  };
}

// Maps each catalogue name to its DeclaredKeys instantiation, so the loop can reach the field
// tables by name. at throws std::out_of_range for an unlisted name, which fails the test.
std::vector<std::string> DeclaredKeysOf(const std::string& type_name) {
  static const std::map<std::string, std::function<std::vector<std::string>()>> tables = {
      {"RepoInfo", DeclaredKeys<RepoInfo>},
      {"i_service_get_repo_info", DeclaredKeys<i_service_get_repo_info>},
      {"i_service_get_mini_game_info", DeclaredKeys<i_service_get_mini_game_info>},
      {"i_broadcast_version_info_respond", DeclaredKeys<i_broadcast_version_info_respond>},
      {"i_broadcast_repo_info_update", DeclaredKeys<i_broadcast_repo_info_update>},
      {"Header", DeclaredKeys<Header>},
      {"i_service_data_report", DeclaredKeys<i_service_data_report>},
      {"i_service_get_login_info", DeclaredKeys<i_service_get_login_info>},
      {"i_service_switch_login_status", DeclaredKeys<i_service_switch_login_status>},
      {"i_service_show_not_login_tips", DeclaredKeys<i_service_show_not_login_tips>},
      {"i_service_show_logout_tips", DeclaredKeys<i_service_show_logout_tips>},
      {"i_broadcast_login_success", DeclaredKeys<i_broadcast_login_success>},
      {"i_broadcast_logout_success", DeclaredKeys<i_broadcast_logout_success>},
      {"i_broadcast_tips_wnd_msg", DeclaredKeys<i_broadcast_tips_wnd_msg>},
      {"WarningTipsInfo", DeclaredKeys<WarningTipsInfo>},
      {"SaveAccInfoList", DeclaredKeys<SaveAccInfoList>},
      {"AccDetailInfo", DeclaredKeys<AccDetailInfo>},
      {"comm_center_data", DeclaredKeys<comm_center_data>},
  };
  return tables.at(type_name)();
}

// For messages it also checks that the base name equals the type name and that the sequence number
// starts at 0. Records are checked only by keys and default text.
TEST(MessageCatalogue, EveryTypeHasItsNameKeysAndDefaultText) {
  for (const CatalogueCase& c : Catalogue()) {
    SCOPED_TRACE(c.type_name);
    EXPECT_EQ(DeclaredKeysOf(c.type_name), c.declared_keys);
    if (c.make_message) {
      std::unique_ptr<msg_base> message = c.make_message();
      EXPECT_EQ(message->name, c.type_name);
      EXPECT_EQ(message->seq_num_, 0u);
      EXPECT_EQ(message->to_string(), c.default_text);
    } else {
      EXPECT_EQ(c.make_record()->to_string(), c.default_text);
    }
  }
}

TEST(MessageCatalogue, TypeNameMatchesConstructedName) {
  EXPECT_STREQ(i_service_data_report::type_name(), i_service_data_report().name.c_str());
  EXPECT_STREQ(RepoInfo::type_name(), "RepoInfo");
}

// Fills every field with edge values so that one round trip covers them. These include both int32
// limits, quotes and backslashes, UINT64_MAX, control characters, multi-byte UTF-8 and JSON nested
// inside a string.
i_service_data_report FilledReport() {
  i_service_data_report report;
  // int32 minimum written as -2147483647 - 1, because the literal 2147483648 does not fit an int
  // before negation.
  report.int_list = {-2147483647 - 1, -1, 0, 7, 2147483647};
  report.head.from_src = "pd_quillstart";
  report.app_id = "app \"quoted\" \\ slash/";
  report.game_id = UINT64_MAX;
  report.region_id = 9007199254740993ull;  // not representable as a double
  report.uid = "line\nbreak\ttab\x01\x1f";
  report.login_channel_id = "7";
  report.mac_id = "00-11-22-33-44-55";
  report.client_version = "1.2.3.4";
  report.client_type = "pc";
  report.channel_id = "";
  report.action = "start_download";
  report.subaction = "Morvessa\xE4\xB8\x8B\xE8\xBD\xBD\xE5\x99\xA8";  // UTF-8 "Morvessa下载器"
  report.ext_content = "{\"ext\":{\"a\":1}}";
  report.seq_num_ = 42;
  return report;
}

// An exact region_id after the round trip shows that integers are not carried through a double.
// The sequence number is set to 42 but never written, so the received copy keeps 0.
TEST(MessageText, ReportSurvivesARoundTripThroughText) {
  const i_service_data_report sent = FilledReport();
  const std::string text = sent.to_string();

  i_service_data_report received;
  received.parse(text.c_str());

  EXPECT_EQ(received.int_list, sent.int_list);
  EXPECT_EQ(received.head.from_src, sent.head.from_src);
  EXPECT_EQ(received.app_id, sent.app_id);
  EXPECT_EQ(received.game_id, sent.game_id);
  EXPECT_EQ(received.region_id, sent.region_id);
  EXPECT_EQ(received.uid, sent.uid);
  EXPECT_EQ(received.subaction, sent.subaction);
  EXPECT_EQ(received.ext_content, sent.ext_content);
  EXPECT_EQ(received.to_string(), text);
  EXPECT_EQ(received.seq_num_, 0u) << "the sequence number is not part of the text";
  EXPECT_EQ(text.find("seq_num_"), std::string::npos);
}

// The second, default entry writes its empty texts as "", so reading it back gives "" rather than
// the absent-key "0". The whole text is then identical.
TEST(MessageText, RecordsSurviveARoundTripThroughText) {
  SaveAccInfoList accounts;
  accounts.count = 2;
  AccDetailInfo first;
  first.uin = 10001;
  first.name = "\xE7\x8E\xA9\xE5\xAE\xB6";  // UTF-8 "玩家"
  first.head = "http://127.0.0.1/a.png";
  first.pwd_saved = 1;
  accounts.list = {first, AccDetailInfo()};

  SaveAccInfoList copy;
  copy.parse(accounts.to_string().c_str());
  ASSERT_EQ(copy.list.size(), 2u);
  EXPECT_EQ(copy.count, 2);
  EXPECT_EQ(copy.list[0].uin, 10001u);
  EXPECT_EQ(copy.list[0].name, first.name);
  EXPECT_EQ(copy.list[0].head, first.head);
  EXPECT_EQ(copy.list[0].pwd_saved, 1);
  EXPECT_EQ(copy.list[1].name, "");
  EXPECT_EQ(copy.to_string(), accounts.to_string());

  WarningTipsInfo tips;
  tips.title = "t";
  tips.content = "c";
  tips.cancel_param = "{\"text\":\"no\"}";
  tips.confirm_param = "{\"text\":\"yes\"}";
  WarningTipsInfo tips_copy;
  tips_copy.parse(tips.to_string().c_str());
  EXPECT_EQ(tips_copy.to_string(), tips.to_string());
  EXPECT_EQ(tips_copy.confirm_param, tips.confirm_param);
}

TEST(MessageText, Utf8TextIsWrittenAsItStands) {
  i_broadcast_tips_wnd_msg message;
  message.msg = "\xE4\xB8\x8B\xE8\xBD\xBD \xF0\x9F\x98\x80";  // 下载, an emoji
  EXPECT_EQ(message.to_string(), "{\"msg\":\"" + message.msg + "\"}\n");
}

TEST(MessageText, AsciiTextMatchesJsoncppsFastWriter) {
  i_service_data_report report = FilledReport();
  report.subaction = "ascii only";
  Json::Value root;
  report.to_json(root);
  EXPECT_EQ(report.to_string(), Json::FastWriter().write(root));
  EXPECT_NE(report.to_string().find("\\n"), std::string::npos);
  EXPECT_NE(report.to_string().find("\\u0001"), std::string::npos);
}

// Comments attached to the root and to members are dropped from compact text.
TEST(MessageText, CompactTextLeavesCommentsOut) {
  Json::Value root;
  root["a"] = 1;
  root["a"].setComment(std::string("// why"), Json::commentBefore);
  root.setComment(std::string("/* head */"), Json::commentBefore);
  EXPECT_EQ(json_compact_text(root), "{\"a\":1}\n");
}

// A non-empty list writes a JSON array, and record elements write nested objects with their keys
// sorted.
TEST(MessageText, ListsAreNullWhenEmptyAndArraysOtherwise) {
  i_service_data_report report;
  report.int_list = {3};
  EXPECT_NE(report.to_string().find("\"int_list\":[3]"), std::string::npos);

  SaveAccInfoList accounts;
  accounts.list.resize(1);
  EXPECT_EQ(accounts.to_string(),
            "{\"count\":0,\"list\":[{\"head\":\"\",\"name\":\"\",\"pwd_saved\":0,\"uin\":0}]}\n");
}

// to_json turns a target of another kind (here an array) into an object holding only the fields.
// An existing object keeps its other keys, and the fields are added beside them.
TEST(MessageText, WritingIntoAValueOfAnotherKindReplacesIt) {
  i_broadcast_logout_success message;
  message.result = 5;
  Json::Value target(Json::arrayValue);
  target.append(1);
  message.to_json(target);
  EXPECT_EQ(json_compact_text(target), "{\"result\":5}\n");

  Json::Value existing;
  existing["other"] = "kept";
  message.to_json(existing);
  EXPECT_EQ(json_compact_text(existing), "{\"other\":\"kept\",\"result\":5}\n");
}

// Only cmd and type are set, so data writes its empty default.
TEST(MessageText, AnnouncementOfANameHasTheFixedShape) {
  comm_center_data data;
  data.type = 1;
  data.cmd = "i_broadcast_repo_info_update";
  EXPECT_EQ(data.to_string(), "{\"cmd\":\"i_broadcast_repo_info_update\",\"data\":\"\",\"type\":1}\n");
}

// Copies are deep: changing a list element in the copy leaves the original alone, and a copied
// message keeps its type name.
TEST(MessageText, CopiesAreIndependentValues) {
  SaveAccInfoList original;
  original.list.resize(1);
  original.list[0].name = "a";
  SaveAccInfoList copy = original;
  copy.list[0].name = "b";
  EXPECT_EQ(original.list[0].name, "a");

  i_service_get_repo_info query;
  i_service_get_repo_info query_copy = query;
  EXPECT_EQ(query_copy.name, "i_service_get_repo_info");
}

}  // namespace
