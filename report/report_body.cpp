// Report record and form body of a data report. Any thread may build one.
#include "report/report_body.h"

#include <windows.h>

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/json_text.h"
#include "common/string_util.h"

namespace CurlWrapper {
namespace {

constexpr int kSlotChannel = 0;
constexpr int kSlotClockLow = 2;
constexpr int kSlotClockHigh = 3;
constexpr int kSlotQosId = 4;
constexpr int kSlotGameId = 5;
constexpr int kSlotVersionLow = 7;
constexpr int kSlotVersionHigh = 8;
constexpr int kFixedInts = 9;
constexpr int kFixedStrs = 6;
constexpr size_t kClosedPieceCut = 124;
const char kClosing[] = "%7D";

// Leading white space, then decimal digits up to the first other character.
// A text without digits, or with a value beyond the type, reads as 0: the
// report is still sent.
bool ParseDecimal(const std::string& text, bool allow_sign, uint64_t limit, int64_t* out) {
  size_t i = 0;
  while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (allow_sign && i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  const uint64_t most = limit + (negative ? 1 : 0);
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (most - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (digits == 0) return false;
  *out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return true;
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many of the bytes of `text` from `at` fit in `most` without splitting
// a UTF-8 character: the endpoint rejects a body that is not valid UTF-8.
// A character is at most 4 bytes, so a cut moves back at most 3; text that
// is no UTF-8 there is cut where it stands.
size_t Utf8Fit(const std::string& text, size_t at, size_t most) {
  if (at >= text.size()) return 0;
  if (text.size() - at <= most) return text.size() - at;
  size_t length = most;
  while (length > 0 && most - length < 3 && IsUtf8Continuation(text[at + length])) --length;
  return length > 0 && !IsUtf8Continuation(text[at + length]) ? length : most;
}

void PutText(char* slot, const std::string& text) {
  const size_t length = Utf8Fit(text, 0, kReportTextMax);
  memcpy(slot, text.data(), length);
  slot[length] = 0;
}

void PutSplit(int32_t* ints, int low_slot, uint64_t value) {
  ints[low_slot] = static_cast<int32_t>(value & 0xFFFFFFFFu);
  ints[low_slot + 1] = static_cast<int32_t>(value >> 32);
}

bool IsRegexSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A piece is closed when it ends with "%7D" (any case) and at most white
// space, with no line break before that "%7D".
bool PieceIsClosed(const std::string& piece) {
  size_t end = piece.size();
  while (end > 0 && IsRegexSpace(piece[end - 1])) --end;
  const size_t closing = sizeof kClosing - 1;
  if (end < closing) return false;
  const size_t at = end - closing;
  if (piece[at] != '%' || piece[at + 1] != '7' ||
      std::toupper(static_cast<unsigned char>(piece[at + 2])) != 'D') {
    return false;
  }
  return piece.find_first_of("\r\n") >= at;
}

// Cuts the sanitised text into slots 6 to 9 and closes the last piece.
int PutExtContent(std::string text, QOSAppendDescComm& comm) {
  // Sanitising never shortens the text, so only the part the slots can keep
  // is sanitised; one byte more lets the cut below see what follows it.
  const size_t kept = kReportExtPiecesMax * kReportTextMax + 1;
  if (text.size() > kept) text.resize(kept);
  SanitizeReportText(text);
  int pieces = 0;
  std::string last;
  for (size_t at = 0; at < text.size() && pieces < kReportExtPiecesMax;) {
    const size_t length = Utf8Fit(text, at, kReportTextMax);
    last = text.substr(at, length);
    PutText(comm.StrList[kFixedStrs + pieces], last);
    ++pieces;
    at += length;
  }
  if (pieces > 0 && !PieceIsClosed(last)) {
    last.resize(Utf8Fit(last, 0, kClosedPieceCut));
    last += kClosing;
    PutText(comm.StrList[kFixedStrs + pieces - 1], last);
  }
  return pieces;
}

}  // namespace

void SanitizeReportText(std::string& text) {
  ReplaceAll(text, "\"", "'");
  ReplaceAll(text, ",", ";");
  ReplaceAll(text, "{", "%7B");
  ReplaceAll(text, "}", "%7D");
  ReplaceAll(text, "\\", "%5C");
}

void BuildReportRecord(const i_service_data_report& report, uint64_t now_ns, QOSCSQosRep* record) {
  memset(record, 0, sizeof *record);
  record->QosID = kReportQosId;
  record->AppendDescFlag = QOS_APPEND_DESC_COMM;
  QOSAppendDescComm& comm = record->AppendDesc.Comm;
  int32_t* ints = comm.IntList;

  int64_t channel = 0;
  if (!report.channel_id.empty() && ParseDecimal(report.channel_id, false, 0xFFFFFFFFu, &channel)) {
    ints[kSlotChannel] = static_cast<int32_t>(static_cast<uint32_t>(channel));
  }
  PutSplit(ints, kSlotClockLow, now_ns);
  ints[kSlotQosId] = kReportQosId;
  ints[kSlotGameId] = static_cast<int32_t>(report.game_id & 0xFFFFFFFFu);
  int64_t version = 0;
  if (!report.client_version.empty() &&
      ParseDecimal(report.client_version, true, 0x7FFFFFFFFFFFFFFFull, &version)) {
    PutSplit(ints, kSlotVersionLow, static_cast<uint64_t>(version));
  }
  const int taken =
      static_cast<int>(std::min(report.int_list.size(), static_cast<size_t>(kReportIntListMax)));
  for (int i = 0; i < taken; ++i) ints[kFixedInts + i] = report.int_list[i];
  comm.IntNum = kFixedInts + taken;

  PutText(comm.StrList[1], report.mac_id);
  PutText(comm.StrList[2], report.action);
  PutText(comm.StrList[3], report.subaction);
  PutText(comm.StrList[4], report.client_type);
  comm.StrNum = kFixedStrs + PutExtContent(report.ext_content, comm);
}

std::string BuildCqosBody(const QOSCSQosRep& record) {
  const QOSAppendDescComm& comm = record.AppendDesc.Comm;
  const int ints = std::max(0, std::min<int>(comm.IntNum, QOS_CS_ADINFO_MAX_INT));
  const int strs = std::max(0, std::min<int>(comm.StrNum, QOS_CS_ADINFO_MAX_STR));
  Json::Value item;
  Json::Value& desc = item["AppendDesc"]["Comm"];
  desc["IntList"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < ints; ++i) desc["IntList"].append(Json::Value(comm.IntList[i]));
  desc["IntNum"] = comm.IntNum;
  desc["StrList"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < strs; ++i) {
    desc["StrList"].append(
        Json::Value(std::string(comm.StrList[i], strnlen(comm.StrList[i], QOS_CS_ADINFO_STR_LEN))));
  }
  desc["StrNum"] = comm.StrNum;
  item["AppendDescFlag"] = QOS_APPEND_DESC_COMM;
  item["QosID"] = record.QosID;
  item["QosVal"] = 0;

  Json::Value root;
  Json::Value& rep = root["Body"]["QOSRep"];
  rep["BusinessID"] = 1;
  rep["Flag"] = 1;
  rep["QosList"] = Json::Value(Json::arrayValue);
  rep["QosList"].append(item);
  rep["QosNum"] = 1;
  root["Head"]["Cmd"] = QOS_REP;
  return "cqos=" + json_compact_text(root);
}

uint64_t MonotonicNowNs() {
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  if (!QueryPerformanceCounter(&counter) || !QueryPerformanceFrequency(&frequency) ||
      frequency.QuadPart <= 0) {
    return 0;
  }
  const uint64_t c = static_cast<uint64_t>(counter.QuadPart);
  const uint64_t f = static_cast<uint64_t>(frequency.QuadPart);
  return c / f * 1000000000ull + (c % f) * 1000000000ull / f;
}

std::string BuildReportBody(const i_service_data_report& report) {
  QOSCSQosRep record;
  BuildReportRecord(report, MonotonicNowNs(), &record);
  return BuildCqosBody(record);
}

}  // namespace CurlWrapper
