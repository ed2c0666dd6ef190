// The data reports of the download stage: "start_download",
// "cancel_download", "download_failed" and the two forms of "end_download".
// Each builder returns the message ready for invoke_service; the stage sets
// nothing else, the reporter fills the rest. Any thread may build.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bus/report_messages.h"

// What the reports take from the last progress record of the download.
struct DownloadFigures {
  double speed = 0;     // last positive speed, KB/s
  double progress = 0;  // the engine's percent of its step, as sent (clamped when reported)
  uint64_t finished_size = 0;
  int32_t action = 0;  // the last progress record's action
};

// The "result" of an engine-figures report whose text names none. The
// stage keeps no result of its own for it.
constexpr int32_t kFallbackEngineResult = 0;

// "start_download", "cancel_download", "download_failed": `extra` (an object
// or null) gains "speed", "progress" and "finished_size".
std::shared_ptr<i_service_data_report> MakeDownloadEventReport(const std::string& action, Json::Value extra,
                                                               const DownloadFigures& figures);
// "download_failed" with the failure text as "error_msg".
std::shared_ptr<i_service_data_report> MakeDownloadFailedReport(const std::wstring& text,
                                                                const DownloadFigures& figures);

// "end_download" for an engine crash: fixed figures, no "ext_content".
std::shared_ptr<i_service_data_report> MakeCrashReport(const DownloadFigures& figures);

// "end_download" from the engine's figures text; null when the text is no
// JSON object (or null), so nothing is sent. A text without "result" gives
// kFallbackEngineResult.
std::shared_ptr<i_service_data_report> MakeEngineFiguresReport(const char* reportData,
                                                               const DownloadFigures& figures);

// The text cut to at most `maxBytes` bytes without splitting a UTF-8
// sequence.
std::string CutUtf8(const std::string& text, size_t maxBytes);
