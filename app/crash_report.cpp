// Builds the crash report; any thread (the crash handler calls it on the
// thread that crashed).
#include "app/crash_report.h"

#include <json/json.h>

#include "common/json_text.h"

std::shared_ptr<i_service_data_report> MakeCrashReport(const std::string& crashText) {
  auto report = std::make_shared<i_service_data_report>();
  report->action = "crash";
  report->subaction = "main_process_crash";
  Json::Value ext(Json::objectValue);
  ext["crash_info"] = crashText;
  std::string text = json_compact_text(ext);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  report->ext_content = text;
  return report;
}
