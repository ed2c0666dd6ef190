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

Logger& CurlLogger() {
  static Logger logger("CurlWrapper");
  return logger;
}

}  // namespace

int ReportData(HttpCallback callback, std::shared_ptr<i_service_data_report> report) {
  if (!report) return 0;
  const std::string body = BuildReportBody(*report);
  CurlLogger().LogT(L"CurlWrapper::ReportData: %s", WideFromUtf8(body).c_str());
  return PostForm(omra_kiv::http_util::GetReportEndpointUrl(), body, RecordedMainThreadId(),
                  std::move(callback));
}

}  // namespace CurlWrapper
