// Sends one data report: its body built from the completed report (see
// report/report_body.h), posted to the report endpoint.
#pragma once

#include <memory>

#include "bus/report_messages.h"
#include "http_util/curl_wrapper.h"

namespace CurlWrapper {

// Callable from any thread; completes on the thread GetMainThreadId recorded
// (none recorded yet: no completion). Returns the task id, or 0 when nothing
// was queued (no report included).
int ReportData(HttpCallback callback, std::shared_ptr<i_service_data_report> report);

// The crash report's way: the same body, under the crash report's bounds,
// and sent from the calling thread when the HTTP worker is that thread, is
// busy (perhaps stalled) or is not running, since a queued report would
// never leave before the process ends.
int ReportCrashData(HttpCallback callback, std::shared_ptr<i_service_data_report> report);

}  // namespace CurlWrapper
