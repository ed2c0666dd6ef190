// Builds the download stage's data reports; the crash and engine-figures
// reports are built on the engine's threads from a consistent copy of the
// figures, the others on the UI thread.
#include "app/download_reports.h"

#include "app/download_ui_state.h"
#include "common/json_number.h"
#include "common/json_text.h"
#include "common/text_convert.h"

namespace {

// The engine-figures report's "error_msg" is cut to this many bytes, at a UTF-8 character
// boundary.
constexpr size_t kErrorMsgBytes = 128;
// Fills the list slot that the engine-figures form uses for "error_code".
constexpr int32_t kCrashMarker = 7830009;

// Every field but the action keeps its default; each builder fills only what it needs.
std::shared_ptr<i_service_data_report> NewReport(const char* action) {
  auto report = std::make_shared<i_service_data_report>();
  report->action = action;
  return report;
}

// Members of the engine's figures: integers keep their low bits, a real
// beyond the range gives 0 (see common/json_number.h); a missing member 0.
int32_t IntMember(const Json::Value& root, const char* name) {
  if (!root.isObject() || !root.isMember(name)) return 0;
  return ReadJsonInt32(root[name], JsonBeyondRange::kWrap);
}

// Only strings and booleans give text, so a numeric member gives an empty "error_msg".
std::string TextMember(const Json::Value& root, const char* name) {
  if (!root.isObject() || !root.isMember(name)) return std::string();
  const Json::Value& value = root[name];
  if (value.isString()) return value.asString();
  if (value.isBool()) return value.asBool() ? "true" : "false";
  return std::string();
}

uint64_t UInt64Member(const Json::Value& root, const char* name) {
  if (!root.isObject() || !root.isMember(name)) return 0;
  return ReadJsonUInt64(root[name], JsonBeyondRange::kWrap);
}

// Four 16-bit parts, lowest first: 0x0000000000010002 is "2.1.0.0".
std::string VersionText(uint64_t version) {
  std::string text;
  for (int part = 0; part < 4; ++part) {
    if (part) text += '.';
    // Shifting by 16 * part and masking with 0xFFFF keeps one part per step, lowest part first in
    // the text.
    text += std::to_string((version >> (16 * part)) & 0xFFFF);
  }
  return text;
}

// Clamped first, then truncated toward zero: 99.9 gives 99, 150 gives 100 and NaN gives 0.
int32_t TruncatedPercent(double progress) { return static_cast<int32_t>(ClampPercent(progress)); }

}  // namespace

// The loop may read text[end] because the text is longer than maxBytes. For the bytes 61 C3 A9
// ("a" then a two-byte letter) with maxBytes 2, text[2] is a continuation byte, so end steps back
// to 1 and the result is "a". A maxBytes of 0 gives an empty text.
std::string CutUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the cut sequence.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::shared_ptr<i_service_data_report> MakeDownloadEventReport(const std::string& action, Json::Value extra,
                                                               const DownloadFigures& figures) {
  auto report = NewReport(action.c_str());
  // A null extra, or any other non-object, is replaced by an empty object so that members can be
  // added.
  if (!extra.isObject()) extra = Json::Value(Json::objectValue);
  extra["speed"] = figures.speed;
  // Only the progress is clamped; the speed is written as the engine sent it.
  extra["progress"] = ClampPercent(figures.progress);
  // Cast to Json::UInt64 so that sizes above 4 GB keep their full unsigned value.
  extra["finished_size"] = Json::Value(static_cast<Json::UInt64>(figures.finished_size));
  report->ext_content = json_compact_text(extra);
  return report;
}

std::shared_ptr<i_service_data_report> MakeDownloadFailedReport(const std::wstring& text,
                                                                const DownloadFigures& figures) {
  std::string utf8;
  WideToUtf8String(text, utf8);
  Json::Value extra(Json::objectValue);
  extra["error_msg"] = utf8;
  return MakeDownloadEventReport("download_failed", extra, figures);
}

std::shared_ptr<i_service_data_report> MakeCrashReport(const DownloadFigures& figures) {
  auto report = NewReport("end_download");
  // Thirteen entries: the last action, two fixed figures, the marker, then zeros with the
  // truncated percent at index 11. This is the same length and percent slot as the engine-figures
  // form.
  report->int_list = {
      figures.action, 1, 2, kCrashMarker, 0, 0, 0, 0, 0, 0, 0, TruncatedPercent(figures.progress), 0};
  return report;
}

std::shared_ptr<i_service_data_report> MakeEngineFiguresReport(const char* reportData,
                                                               const DownloadFigures& figures) {
  Json::Value root;
  if (!json_parse_text(reportData, root) || !(root.isObject() || root.isNull())) return nullptr;

  // A "result" that is present is read even when it is 0; only a missing one takes the fallback.
  const int32_t result =
      root.isObject() && root.isMember("result") ? IntMember(root, "result") : kFallbackEngineResult;
  auto report = NewReport("end_download");
  // The slot order is fixed. Slots 10 and 12 stay 0, and slot 11 holds the UI's truncated percent
  // rather than an engine member.
  report->int_list = {IntMember(root, "action"),
                      IntMember(root, "target_branch_id"),
                      result,
                      IntMember(root, "error_code"),
                      IntMember(root, "avg_download_speed"),
                      IntMember(root, "max_download_speed"),
                      IntMember(root, "duration"),
                      IntMember(root, "download_duration"),
                      IntMember(root, "sync_mode"),
                      IntMember(root, "zone_id"),
                      0,
                      TruncatedPercent(figures.progress),
                      0};

  Json::Value extra(Json::objectValue);
  extra["error_msg"] = CutUtf8(TextMember(root, "error_msg"), kErrorMsgBytes);
  // These two are copied as whatever JSON type the engine sent, and are null when missing.
  extra["init_time"] = root.isObject() ? root.get("init_time", Json::Value()) : Json::Value();
  extra["local_version"] = root.isObject() ? root.get("local_version", Json::Value()) : Json::Value();
  extra["target_version"] = VersionText(UInt64Member(root, "target_version_id"));
  report->ext_content = json_compact_text(extra);
  return report;
}
