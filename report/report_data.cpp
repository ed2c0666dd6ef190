// The data report's trip: body, one log line, then the HTTP client's form
// POST to the report endpoint.
#include "report/report_data.h"

#include "common/logger.h"
#include "common/text_convert.h"
#include "http_util/http_settings.h"
#include "http_util/main_thread.h"
#include "report/report_body.h"

namespace CurlWrapper {
namespace {

// Built on first use and shared by both send paths.
Logger& CurlLogger() {
  static Logger logger("CurlWrapper");
  return logger;
}

using FormPoster = int (*)(const std::string&, const std::string&, DWORD, HttpCallback);

// Builds and logs the body, then posts it with the recorded UI thread id so the callback runs on
// that thread. Returns the poster's task id.
int SendReportBody(HttpCallback callback, const i_service_data_report& report, FormPoster post) {
  const std::string body = BuildReportBody(report);
  CurlLogger().LogT(L"CurlWrapper::ReportData: %s", WideFromUtf8(body).c_str());
  return post(omra_kiv::http_util::GetReportEndpointUrl(), body, RecordedMainThreadId(), std::move(callback));
}

}  // namespace

// A null report queues nothing and returns 0, and the callback is never called.
int ReportData(HttpCallback callback, std::shared_ptr<i_service_data_report> report) {
  if (!report) return 0;
  return SendReportBody(std::move(callback), *report, &PostForm);
}

// Uses the same body and endpoint as ReportData; only the poster differs.
int ReportCrashData(HttpCallback callback, std::shared_ptr<i_service_data_report> report) {
  if (!report) return 0;
  return SendReportBody(std::move(callback), *report, &PostCrashForm);
}

}  // namespace CurlWrapper
