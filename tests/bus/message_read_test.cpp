// Reading JSON into messages: the converters' rules for every value kind,
// and what odd or hostile input does to a whole message (never a throw).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bus/json_field.h"
#include "bus/messages.h"
#include "common/json_text.h"

namespace {

// Upper clamp for int32 reads, used where a number or numeric text is too big for the field.
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();
// Largest int64 carried as a uint64, for the cases where the uint64 reader works on the signed
// 64-bit scale.
constexpr uint64_t kI64Max = uint64_t(std::numeric_limits<int64_t>::max());

// Wraps the fragment as the value of key "v", so that any value kind, scalars included, comes from
// one object parse. A parse failure is reported together with the fragment, and root["v"] then
// yields a null value.
Json::Value ValueOf(const std::string& json) {
  Json::Value root;
  EXPECT_TRUE(json_parse_text(("{\"v\":" + json + "}").c_str(), root)) << json;
  return root["v"];
}

// One converter case: a JSON fragment and the int32 the field must hold after the read.
struct IntCase {
  const char* json;
  int32_t expected;
};

// Fractions truncate toward zero ("-7.9" gives -7). Text is read by its leading numeric prefix
// after spaces ("  -34 5" gives -34). Values out of range clamp to the int32 limits. Null, arrays,
// objects and text with no digits all give 0.
TEST(FieldReaders, Int32FollowsTheValueKind) {
  const IntCase cases[] = {
      {"7", 7},
      {"-7", -7},
      {"7.9", 7},
      {"-7.9", -7},
      {"true", 1},
      {"false", 0},
      {"null", 0},
      {"[5]", 0},
      {"{\"a\":5}", 0},
      {"\"12abc\"", 12},
      {"\"  -34 5\"", -34},
      {"\"+8\"", 8},
      {"\"abc\"", 0},
      {"\"\"", 0},
      {"\"7.9\"", 7},
      {"99999999999", kI32Max},
      {"-99999999999", kI32Min},
      {"18446744073709551615", kI32Max},
      {"1e300", kI32Max},
      {"-1e300", kI32Min},
      {"\"99999999999999999999999\"", kI32Max},
      {"\"-99999999999999999999999\"", kI32Min},
  };
  for (const IntCase& c : cases) {
    // Starts at 123 rather than 0, so a case expecting 0 proves the reader overwrote the field
    // instead of leaving it alone.
    int32_t field = 123;
    json_read_int(ValueOf(c.json), field);
    EXPECT_EQ(field, c.expected) << c.json;
  }
}

struct U64Case {
  const char* json;
  uint64_t expected;
};

// Negative numbers wrap modulo 2^64, so -1 gives kU64Max and -7.9 truncates to -7 before wrapping.
// Text is read as a signed 64-bit value, so "18446744073709551615" clamps to kI64Max, while the
// same unquoted number gives kU64Max. "-9999...9" clamps to the int64 minimum, whose bit pattern
// is kI64Max + 1.
TEST(FieldReaders, Uint64FollowsTheValueKind) {
  const U64Case cases[] = {
      {"18", 18},
      {"\"18\"", 18},
      {"\" 18x\"", 18},
      {"-1", kU64Max},
      {"\"-1\"", kU64Max},
      {"18446744073709551615", kU64Max},
      {"9223372036854775808", kI64Max + 1},
      {"\"18446744073709551615\"", kI64Max},  // text is read on the signed scale
      {"\"-99999999999999999999\"", kI64Max + 1},
      {"7.9", 7},
      {"-7.9", uint64_t(-7)},
      {"1e300", kU64Max},
      {"true", 1},
      {"null", 0},
      {"[1]", 0},
      {"{}", 0},
      {"\"x\"", 0},
  };
  for (const U64Case& c : cases) {
    uint64_t field = 123;
    json_read_uint64(ValueOf(c.json), field);
    EXPECT_EQ(field, c.expected) << c.json;
  }
}

struct StringCase {
  const char* json;
  const char* expected;
};

// Numbers become decimal text with fractions truncated ("7.9" gives "7"), and booleans become "1"
// or "0". Null, arrays and objects all become "0", so no case leaves the old text in place.
TEST(FieldReaders, StringFollowsTheValueKind) {
  const StringCase cases[] = {
      {"\"abc\"", "abc"},
      {"\"\"", ""},
      {"\"\\u4e0b\"", "\xE4\xB8\x8B"},
      {"12", "12"},
      {"-12", "-12"},
      {"7.9", "7"},
      {"-7.9", "-7"},
      {"18446744073709551615", "18446744073709551615"},
      {"true", "1"},
      {"false", "0"},
      {"null", "0"},
      {"[\"a\"]", "0"},
      {"{\"a\":\"b\"}", "0"},
  };
  for (const StringCase& c : cases) {
    std::string field = "old";
    json_read_string(ValueOf(c.json), field);
    EXPECT_EQ(field, c.expected) << c.json;
  }
}

TEST(FieldReaders, StringKeepsEmbeddedNulBytes) {
  std::string field;
  json_read_string(ValueOf("\"a\\u0000b\""), field);
  EXPECT_EQ(field, std::string("a\0b", 3));
}

// The reader returns whether it took the value, and it keeps only the low 32 bits. For example, -1
// gives 0xFFFFFFFF, and 4294967301 (2^32 + 5) gives 5. Text, null and arrays are refused, and the
// target keeps its 99.
TEST(FieldReaders, SequenceNumberTakesNumbersAndBooleansOnly) {
  const std::pair<const char*, uint32_t> taken[] = {
      {"5", 5}, {"-1", 0xFFFFFFFFu}, {"4294967301", 5}, {"7.9", 7}, {"true", 1}};
  for (const auto& c : taken) {
    uint32_t seq = 99;
    EXPECT_TRUE(json_read_u32_bits(ValueOf(c.first), seq)) << c.first;
    EXPECT_EQ(seq, c.second) << c.first;
  }
  for (const char* json : {"\"5\"", "null", "[5]"}) {
    uint32_t seq = 99;
    EXPECT_FALSE(json_read_u32_bits(ValueOf(json), seq)) << json;
    EXPECT_EQ(seq, 99u) << json;
  }
}

// Every field gets a distinct nonzero value, so a test notices any field that a read resets or
// overwrites.
i_service_get_mini_game_info FilledGameInfo() {
  i_service_get_mini_game_info info;
  info.game_id = 1;
  info.branch_id = 2;
  info.version_id = 3;
  info.need_login_pack_cfg = 4;
  info.is_for_launcher = 5;
  info.mini_need_size = 6;
  info.promote_id = "p";
  return info;
}

// Each key missing from the object resets its field: numbers to 0 and text to "0", the same result
// the string reader gives for null. The present key "12abc" reads as 12.
TEST(MessageRead, AbsentKeysResetNumbersToZeroAndTextsToZeroText) {
  i_service_get_mini_game_info info = FilledGameInfo();
  info.parse("{\"branch_id\":\"12abc\"}");
  EXPECT_EQ(info.branch_id, 12);
  EXPECT_EQ(info.game_id, 0u);
  EXPECT_EQ(info.version_id, 0);
  EXPECT_EQ(info.need_login_pack_cfg, 0);
  EXPECT_EQ(info.is_for_launcher, 0);
  EXPECT_EQ(info.mini_need_size, 0u);
  EXPECT_EQ(info.promote_id, "0");
}

// Covers texts that fail to parse, including a trailing comma, a cut-off member and bad leading
// bytes, and texts whose root is not an object. parse returns 0 for each, and the message's text
// stays identical to before.
TEST(MessageRead, TextsThatAreNoObjectChangeNothing) {
  const char* texts[] = {
      "[1,2,3]",         "\"branch_id\"",      "42",        "null", "true", "", "   ", "not json",
      "{\"branch_id\":", "{\"branch_id\":1,}", "\xFF\xFE{",
  };
  const std::string before = FilledGameInfo().to_string();
  for (const char* text : texts) {
    i_service_get_mini_game_info info = FilledGameInfo();
    EXPECT_EQ(info.parse(text), 0);
    EXPECT_EQ(info.to_string(), before) << text;
  }
  // A null pointer in place of text must also leave every field untouched.
  i_service_get_mini_game_info info = FilledGameInfo();
  info.parse(nullptr);
  EXPECT_EQ(info.to_string(), before);
}

// 5000 open brackets, both at the root and inside a member value. branch_id keeping 2 shows that
// the whole message is left unchanged rather than half read.
TEST(MessageRead, DeepNestingIsRejectedWithoutThrowing) {
  const std::string deep(5000, '[');
  const std::string nested_member = "{\"branch_id\":" + std::string(5000, '[');
  for (const std::string& text : {deep, nested_member}) {
    i_service_get_mini_game_info info = FilledGameInfo();
    EXPECT_NO_THROW(info.parse(text.c_str()));
    EXPECT_EQ(info.branch_id, 2);
  }
}

// Comments before and inside the object are skipped, and text after the closing brace does not
// stop the read.
TEST(MessageRead, CommentsAndTrailingTextAreAccepted) {
  i_broadcast_version_info_respond respond;
  respond.parse("// reply\n{\"ret\": 3 /* ok */, \"key_file_path\": \"k\"} trailing");
  EXPECT_EQ(respond.ret, 3);
  EXPECT_EQ(respond.key_file_path, "k");
}

TEST(MessageRead, NumbersGivenAsTextOrIntegerReadAlike) {
  RepoInfo from_text;
  from_text.parse("{\"game_id\":\"18\"}");
  RepoInfo from_number;
  from_number.parse("{\"game_id\":18}");
  EXPECT_EQ(from_text.game_id, 18u);
  EXPECT_EQ(from_number.game_id, 18u);
}

// Elements are appended after the existing 5, each converted like an int field. Tracing: 1, "2"
// gives 2, true gives 1, null gives 0, [7] gives 0, and 2.5 gives 2.
TEST(MessageRead, IntListAppendsConvertedElements) {
  i_service_data_report report;
  report.int_list = {5};
  report.parse("{\"int_list\":[1,\"2\",true,null,[7],2.5]}");
  EXPECT_EQ(report.int_list, (std::vector<int32_t>{5, 1, 2, 1, 0, 0, 2}));

  // An absent key, a scalar or an object in place of an array each leave the list exactly as it
  // was.
  for (const char* text : {"{}", "{\"int_list\":3}", "{\"int_list\":{\"a\":1}}"}) {
    i_service_data_report other;
    other.int_list = {5};
    other.parse(text);
    EXPECT_EQ(other.int_list, std::vector<int32_t>{5}) << text;
  }
}

// head is read only when its value is an object. An empty object still applies the absent-key rule
// inside the record, which turns from_src into "0".
TEST(MessageRead, EmbeddedRecordReadsOnlyAnObject) {
  i_service_data_report report;
  report.head.from_src = "kept";
  report.parse("{\"action\":\"a\"}");
  EXPECT_EQ(report.head.from_src, "kept") << "an absent record is left alone";
  report.parse("{\"head\":\"text\"}");
  EXPECT_EQ(report.head.from_src, "kept");
  report.parse("{\"head\":{\"from_src\":\"web\"}}");
  EXPECT_EQ(report.head.from_src, "web");
  report.parse("{\"head\":{}}");
  EXPECT_EQ(report.head.from_src, "0");

  i_service_get_repo_info query;
  // Mixed kinds inside the record: "7" becomes 7, 1e3 becomes 1000, 12 becomes the text "12", and
  // the absent promote_id becomes "0". The record's own name stays untouched.
  query.parse("{\"repo_info\":{\"game_id\":\"7\",\"total_size\":1e3,\"version_id\":12}}");
  EXPECT_EQ(query.repo_info.game_id, 7u);
  EXPECT_EQ(query.repo_info.total_size, 1000u);
  EXPECT_EQ(query.repo_info.version_id, "12");
  EXPECT_EQ(query.repo_info.promote_id, "0");
  EXPECT_EQ(query.repo_info.name, "RepoInfo");
}

// Existing entries are kept, and each array element appends one new record. An element that is not
// an object is appended with its constructed defaults (empty text). Object elements apply the
// absent-key rule, so missing text fields become "0".
TEST(MessageRead, RecordListAppendsFreshRecordsPerElement) {
  SaveAccInfoList accounts;
  accounts.list.resize(1);
  accounts.list[0].name = "existing";
  accounts.parse("{\"count\":\"3\",\"list\":[{\"uin\":\"5\",\"name\":\"a\"}, 7, {\"head\":\"h\"}]}");

  EXPECT_EQ(accounts.count, 3);
  ASSERT_EQ(accounts.list.size(), 4u);
  EXPECT_EQ(accounts.list[0].name, "existing");
  EXPECT_EQ(accounts.list[1].uin, 5u);
  EXPECT_EQ(accounts.list[1].name, "a");
  EXPECT_EQ(accounts.list[1].head, "0");
  EXPECT_EQ(accounts.list[2].name, "") << "an element that is no object keeps the defaults";
  EXPECT_EQ(accounts.list[2].head, "");
  EXPECT_EQ(accounts.list[3].name, "0");
  EXPECT_EQ(accounts.list[3].head, "h");

  SaveAccInfoList other;
  // A list given as an object instead of an array appends nothing.
  other.parse("{\"list\":{\"uin\":1}}");
  EXPECT_TRUE(other.list.empty());
}

TEST(MessageRead, ParseNeverTouchesNameOrSequenceNumber) {
  i_service_get_login_info login;
  login.seq_num_ = 9;
  login.parse("{\"seq_num_\":5,\"name\":\"player\",\"kiv_ticket\":\"t\",\"uin\":1}");
  EXPECT_EQ(login.seq_num_, 9u);
  EXPECT_EQ(login.name, "player");
  EXPECT_EQ(static_cast<msg_base&>(login).name, "i_service_get_login_info");
}

}  // namespace
