// Prints data reports per second through CurlWrapper::ReportData to the
// loopback report endpoint, end to end (queued to completion callback on
// this thread), beside plain libcurl POSTs of the same body made one after
// another from one thread in the same run.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bus/report_messages.h"
#include "http_util/curl_wrapper.h"
#include "http_util/http_settings.h"
#include "http_util/main_thread.h"
#include "report/report_body.h"
#include "report/report_data.h"
#include "platform_standin.h"

namespace {

constexpr int kReports = 300;
constexpr int kRounds = 3;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<i_service_data_report> SampleReport() {
  auto report = std::make_shared<i_service_data_report>();
  report->action = "start_download";
  report->game_id = 123;
  report->client_type = "DF_Quillstart";
  report->client_version = "65538";
  report->mac_id = "7598b725a578ee13656d280b6520f326";
  report->ext_content = "{\"finished_size\":1048576,\"progress\":12,\"speed\":2048}\n";
  return report;
}

// Reports queued back to back; the clock stops at the last completion.
double ClientRate(const std::shared_ptr<i_service_data_report>& report, int* failures) {
  int completed = 0;
  *failures = 0;
  const double start = Seconds();
  for (int i = 0; i < kReports; ++i) {
    const int id = CurlWrapper::ReportData(
        [&](const omra_kiv::http_util::http_res& res) {
          ++completed;
          if (res.http_code != 200) ++*failures;
        },
        report);
    if (id <= 0) ++*failures, ++completed;
  }
  PumpMessagesUntil([&] { return completed == kReports; }, 120000);
  return completed / (Seconds() - start);
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// One fresh easy handle per POST, as the client makes them.
double PlainCurlRate(const std::string& url, const std::string& body, int* failures) {
  *failures = 0;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type:application/x-www-form-urlencoded");
  const double start = Seconds();
  for (int i = 0; i < kReports; ++i) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    long status = 0;
    if (curl_easy_perform(easy) != CURLE_OK ||
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
      ++*failures;
    }
    curl_easy_cleanup(easy);
  }
  const double elapsed = Seconds() - start;
  curl_slist_free_all(headers);
  return kReports / elapsed;
}

}  // namespace

int main() {
  GetMainThreadId();
  PlatformStandin standin;
  if (!standin.Start()) {
    std::printf("report_bench: stand-in did not start: %s\n", standin.error().c_str());
    return 1;
  }
  omra_kiv::http_util::SetReportEndpointHost(standin.HttpAuthority());
  const std::shared_ptr<i_service_data_report> report = SampleReport();
  const std::string body = CurlWrapper::BuildReportBody(*report);

  // Alternating rounds on a shared machine; the best round of each counts.
  int clientFailures = 0, plainFailures = 0;
  ClientRate(report, &clientFailures);  // warm-up: worker thread, hook, server
  double client = 0, plain = 0;
  for (int round = 0; round < kRounds; ++round) {
    int failed = 0;
    client = std::max(client, ClientRate(report, &failed));
    clientFailures += failed;
    plain = std::max(plain, PlainCurlRate(standin.HttpBase(), body, &failed));
    plainFailures += failed;
  }
  std::printf("report body: %u bytes; best of %d rounds of %d reports\n", unsigned(body.size()), kRounds,
              kReports);
  std::printf("CurlWrapper::ReportData end to end: %8.1f reports/s (%d failed)\n", client, clientFailures);
  std::printf("plain libcurl POST, one thread:     %8.1f reports/s (%d failed)\n", plain, plainFailures);
  std::printf("ratio client/plain: %.2f\n", plain > 0 ? client / plain : 0.0);
  return 0;
}
