// The data report's record and form body.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_body.h"

namespace {

using CurlWrapper::BuildCqosBody;
using CurlWrapper::BuildReportRecord;
using CurlWrapper::SanitizeReportText;

// Holds the built record. str copies one text slot into a std::string.
struct Built {
  QOSCSQosRep record;
  const QOSAppendDescComm& comm() const { return record.AppendDesc.Comm; }
  // Reads the slot as a C string, so only slots the builder wrote or cleared read back sensibly.
  std::string str(int slot) const { return comm().StrList[slot]; }
};

Built Build(const i_service_data_report& report, uint64_t now_ns = 0) {
  Built built;
  memset(&built.record, 0x5A, sizeof built.record);  // the builder must clear it
  BuildReportRecord(report, now_ns, &built.record);
  return built;
}

// Concatenates `piece` `times` times; zero gives an empty string.
std::string Repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

i_service_data_report WithExt(const std::string& ext) {
  i_service_data_report report;
  report.ext_content = ext;
  return report;
}

TEST(ReportBody, SanitiserReplacesOnlyItsFiveCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"{\"a\":\"b\\\\c\",\"d\":1}", "%7B'a':'b%5C%5Cc';'d':1%7D"},
      {"it's; 50% & a+b", "it's; 50% & a+b"},
      {"{{}}", "%7B%7B%7D%7D"},
      {"caf\xc3\xa9\n", "caf\xc3\xa9\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    SanitizeReportText(text);
    EXPECT_EQ(c.out, text) << c.in;
  }
  // A megabyte of the replaced characters is one pass per character.
  std::string braces = Repeated("{\\\",", 256 * 1024);
  // Each 4-byte piece {\", grows to the 8 bytes %7B%5C'; so the text doubles in size.
  SanitizeReportText(braces);
  EXPECT_EQ(Repeated("%7B%5C';", 256 * 1024), braces);
}

TEST(ReportBody, GoldenBody) {
  i_service_data_report report;
  report.action = "launch_downloader";
  report.mac_id = "abc";
  report.client_type = "pc";
  report.client_version = "7";
  report.game_id = 1001;
  // The low word of now_ns, 2, goes to slot 2 and the high word, 1, to slot 3.
  Built b = Build(report, 0x0000000100000002ull);
  EXPECT_EQ(
      "cqos={\"Body\":{\"QOSRep\":{\"BusinessID\":1,\"Flag\":1,\"QosList\":[{\"AppendDesc\":"
      "{\"Comm\":{\"IntList\":[0,0,2,1,16307,1001,0,7,0],\"IntNum\":9,\"StrList\":"
      "[\"\",\"abc\",\"launch_downloader\",\"\",\"pc\",\"\"],\"StrNum\":6}},"
      "\"AppendDescFlag\":2,\"QosID\":16307,\"QosVal\":0}],\"QosNum\":1}},"
      "\"Head\":{\"Cmd\":5}}\n",
      BuildCqosBody(b.record));
}

// The ext text is sanitised and cut into at most four 127-byte pieces from slot 6. A last piece
// not ending in %7D or %7d (optionally followed by line ends or tabs) is cut to 124 bytes and gets
// "%7D". For example, 125 'a' plus "}" is 128 bytes, giving "a…%7" and then "D%7D".
TEST(ReportBody, ExtContentIsCutIntoClosedPieces) {
  struct Case {
    const char* what;
    std::string ext;
    int str_num;
    std::string last;  // the last slot written
  } cases[] = {
      {"empty", "", 6, ""},
      {"short and closed", "{\"a\":1}\n", 7, "%7B'a':1%7D\n"},
      {"short, not closed", "abc", 7, "abc%7D"},
      {"lower-case close and newline", "x%7d\n", 7, "x%7d\n"},
      {"close followed by other text", "%7Dx", 7, "%7Dx%7D"},
      {"600 bytes", std::string(600, 'q'), 10, std::string(124, 'q') + "%7D"},
      {"128 bytes ending in the close", std::string(125, 'a') + "}", 8, "D%7D"},
      {"125 bytes unclosed", std::string(125, 'b'), 7, std::string(124, 'b') + "%7D"},
      {"124 bytes unclosed", std::string(124, 'c'), 7, std::string(124, 'c') + "%7D"},
      {"line break before the close", "a\nb}", 7, "a\nb%7D%7D"},
      {"close, then tab and carriage return", "x}\t\r", 7, "x%7D\t\r"},
      {"a megabyte of braces", std::string(1024 * 1024, '{'), 10,
       Repeated("%7B", 200).substr(381, 124) + "%7D"},
  };
  for (const Case& c : cases) {
    Built b = Build(WithExt(c.ext));
    EXPECT_EQ(c.str_num, b.comm().StrNum) << c.what;
    EXPECT_EQ(c.last, b.str(c.str_num - 1)) << c.what;
    // Slots 0 and 5 are cleared even though the record started filled with 0x5A.
    EXPECT_EQ("", b.str(0)) << c.what;
    EXPECT_EQ("", b.str(5)) << c.what;
  }
  Built full = Build(WithExt(std::string(600, 'q')));
  for (int slot = 6; slot < 9; ++slot) EXPECT_EQ(std::string(127, 'q'), full.str(slot));
  Built split = Build(WithExt(std::string(125, 'a') + "}"));
  // The 127-byte cut falls inside the "%7D" escape, leaving "%7" at the end of slot 6.
  EXPECT_EQ(std::string(125, 'a') + "%7", split.str(6));
}

TEST(ReportBody, IntegerSlots) {
  i_service_data_report report;
  // Twenty-five values are given, but IntNum of 29 means only the first 20 follow the 9 fixed
  // slots; ints[28] is 20 × -3.
  for (int i = 1; i <= 25; ++i) report.int_list.push_back(i * -3);
  report.game_id = (1ull << 32) + 5;
  // Leading spaces are skipped and parsing stops at "tail". 4000000000 fits in 32 unsigned bits
  // and is stored as that bit pattern.
  report.channel_id = "  4000000000tail";
  report.client_version = "123456789012";
  Built b = Build(report, 0x123456789ABCDEF0ull);
  const int32_t* ints = b.comm().IntList;
  EXPECT_EQ(29, b.comm().IntNum);
  EXPECT_EQ(static_cast<int32_t>(4000000000u), ints[0]);
  EXPECT_EQ(0, ints[1]);
  // The low 32 bits of the time go to slot 2 and the high 32 bits to slot 3.
  EXPECT_EQ(static_cast<int32_t>(0x9ABCDEF0u), ints[2]);
  EXPECT_EQ(0x12345678, ints[3]);
  EXPECT_EQ(16307, ints[4]);
  EXPECT_EQ(5, ints[5]);
  EXPECT_EQ(0, ints[6]);
  // The 64-bit client version is split into its low word (slot 7) and high word (slot 8).
  EXPECT_EQ(static_cast<int32_t>(123456789012ll & 0xFFFFFFFF), ints[7]);
  EXPECT_EQ(28, ints[8]);  // 123456789012 >> 32
  EXPECT_EQ(-3, ints[9]);
  EXPECT_EQ(-60, ints[28]);
  // The slot after the last used one is cleared, not left as 0x5A.
  EXPECT_EQ(0, ints[29]);
}

TEST(ReportBody, NumbersThatDoNotParseReadAsZero) {
  struct Case {
    const char* channel;
    const char* version;
    int32_t slot0, slot7, slot8;
  } cases[] = {
      {"", "", 0, 0, 0},       {"abc", "v1", 0, 0, 0},     {"4294967296", "99999999999999999999", 0, 0, 0},
      {"-5", "-1", 0, -1, -1}, {"12", " +42x", 12, 42, 0},
  };
  for (const Case& c : cases) {
    i_service_data_report report;
    report.channel_id = c.channel;
    report.client_version = c.version;
    Built b = Build(report);
    EXPECT_EQ(c.slot0, b.comm().IntList[0]) << c.channel;
    EXPECT_EQ(c.slot7, b.comm().IntList[7]) << c.version;
    EXPECT_EQ(c.slot8, b.comm().IntList[8]) << c.version;
  }
}

TEST(ReportBody, TextSlotsAreCutAndEscapedInTheBody) {
  i_service_data_report report;
  report.mac_id = std::string(200, 'm');
  report.action = "end_download";
  report.subaction = "sub";
  report.ext_content = "{\"error_msg\":\"a&b+c\"}\n";
  report.app_id = "not sent";
  report.uid = "not sent";
  Built b = Build(report);
  // A 200-byte MAC id is cut to 127 bytes.
  EXPECT_EQ(std::string(127, 'm'), b.str(1));
  EXPECT_EQ("sub", b.str(3));
  std::string body = BuildCqosBody(b.record);
  // In the body, the newline of the sanitised text is escaped as \n, while & and + stay as they
  // are.
  EXPECT_NE(std::string::npos, body.find("\"%7B'error_msg':'a&b+c'%7D\\n\"")) << body;
  // app_id and uid are not written into the body.
  EXPECT_EQ(std::string::npos, body.find("not sent"));
  EXPECT_EQ(0u, body.find("cqos={\"Body\":"));
  EXPECT_EQ('\n', body.back());
}

TEST(ReportBody, PiecesCutInsideACharacterStillMakeABody) {
  // The cut at 127 bytes falls between the two bytes of U+00E9.
  Built b = Build(WithExt(std::string(126, 'a') + "\xc3\xa9" + "}"));
  EXPECT_EQ(8, b.comm().StrNum);
  std::string body = BuildCqosBody(b.record);
  EXPECT_EQ(0u, body.find("cqos={")) << body;
  // The last piece still ends with its close, right before the StrNum of 8.
  EXPECT_NE(std::string::npos, body.find("%7D\"],\"StrNum\":8")) << body;
}

// Each 127-byte slot ends before a character it cannot hold whole, so every
// slot (and the body) stays valid UTF-8; the rest moves to the next piece.
TEST(ReportBody, CutsFallOnCharacterBoundaries) {
  // A cut never falls inside a multibyte sequence; it backs off to the sequence's first byte. For
  // example, 126 'a' plus a 2-byte character cuts after the 126 'a'.
  const std::string e2 = "\xc3\xa9";          // U+00E9, 2 bytes
  const std::string e3 = "\xe2\x82\xac";      // U+20AC, 3 bytes
  const std::string e4 = "\xf0\x9f\x98\x80";  // U+1F600, 4 bytes
  struct Case {
    const char* what;
    std::string ext;
    std::vector<std::string> pieces;  // slots 6 on
  } cases[] = {
      {"2 bytes across the cut", std::string(126, 'a') + e2, {std::string(126, 'a'), e2 + "%7D"}},
      {"3 bytes, cut after the first",
       std::string(125, 'a') + e3 + "z",
       {std::string(125, 'a'), e3 + "z%7D"}},
      {"3 bytes, cut after the second", std::string(126, 'a') + e3, {std::string(126, 'a'), e3 + "%7D"}},
      {"4 bytes, cut after the first", std::string(124, 'a') + e4, {std::string(124, 'a'), e4 + "%7D"}},
      {"4 bytes, cut after the third", std::string(126, 'a') + e4, {std::string(126, 'a'), e4 + "%7D"}},
      {"character ends at the cut", std::string(125, 'a') + e2 + "b", {std::string(125, 'a') + e2, "b%7D"}},
      {"closing cut inside a character", std::string(123, 'b') + e2 + "x", {std::string(123, 'b') + "%7D"}},
      {"closing cut after a character",
       std::string(122, 'b') + e2 + "xy",
       {std::string(122, 'b') + e2 + "%7D"}},
      {"no UTF-8 at the cut: cut where it stands",
       std::string(130, '\x80'),
       {std::string(127, '\x80'), std::string(3, '\x80') + "%7D"}},
  };
  for (const Case& c : cases) {
    Built b = Build(WithExt(c.ext));
    ASSERT_EQ(6 + static_cast<int>(c.pieces.size()), b.comm().StrNum) << c.what;
    for (size_t i = 0; i < c.pieces.size(); ++i)
      EXPECT_EQ(c.pieces[i], b.str(6 + int(i))) << c.what << " " << i;
  }
  i_service_data_report report;
  report.mac_id = std::string(125, 'm') + e3;
  report.action = std::string(127, 'a') + e2;
  Built fixed = Build(report);
  // 125 + 3 = 128 bytes; keeping 127 would split the 3-byte character, so the slot keeps 125.
  EXPECT_EQ(std::string(125, 'm'), fixed.str(1));
  EXPECT_EQ(std::string(127, 'a'), fixed.str(2));
}

TEST(ReportBody, BodyNeverReadsBeyondTheRecordsBounds) {
  QOSCSQosRep record;
  memset(&record, 'z', sizeof record);  // counts and texts all out of range
  record.AppendDesc.Comm.IntNum = 1000;
  // An IntNum above the list size and a negative StrNum must both be bounded when the body is
  // built. Here a negative StrNum gives an empty StrList.
  record.AppendDesc.Comm.StrNum = -4;
  std::string body = BuildCqosBody(record);
  EXPECT_NE(std::string::npos, body.find("\"StrList\":[]")) << body;
}

TEST(ReportBody, MonotonicClockMovesForward) {
  uint64_t first = CurlWrapper::MonotonicNowNs();
  Sleep(5);
  // The 5 ms sleep must show up as a strictly larger reading.
  EXPECT_GT(CurlWrapper::MonotonicNowNs(), first);
}

}  // namespace
