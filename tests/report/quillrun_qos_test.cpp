// The reporter against the loopback report endpoint, short-link service and
// UDP QOS server: the fields it fills, the client version before and after
// the QOS start-up, the GUID file it keeps and the short-link table.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bus/control_base.h"
#include "bus/repo_messages.h"
#include "bus/report_messages.h"
#include "common/config.h"
#include "common/logger.h"
#include "http_util/curl_wrapper.h"
#include "http_util/http_settings.h"
#include "http_util/main_thread.h"
#include "standin_test.h"
#include "report/client_guid.h"
#include "report/machine_id.h"
#include "report/quillrun_qos.h"
#include "report/report_data.h"
#include "standins/qos_server/qos_server_standin.h"
#include "tests/report/guid_file.h"
#include "tests/support/test_support.h"

using omra_kiv::http_util::http_res;

namespace {

// This is the limit in milliseconds for each wait on reports or completions. The waits keep
// pumping messages until it runs out.
constexpr DWORD kWaitMs = 20000;

// The repository information the reporter starts from.
class FakeRepoInfoService : public control_base {
 public:
  // Answers the repository-info request with game id 4242 and branch 3. The reporter then carries
  // 4242 in integer slot 5.
  FakeRepoInfoService() {
    register_message_service<i_service_get_repo_info>(
        [](const std::shared_ptr<i_service_get_repo_info>& request) {
          request->repo_info.game_id = 4242;
          request->repo_info.branch_id = 3;
        });
  }
};

// One report as the endpoint kept it: its integer and text slots.
struct SentReport {
  // The Comm IntList of the first QosList entry, in order.
  std::vector<int64_t> ints;
  // The Comm StrList of the same entry, in order.
  std::vector<std::string> texts;
  std::string content_type;
};

// For each entry in the endpoint state's "reports" array, this takes the content type and the
// first QosList item's integer and text lists. With jsoncpp, absent members read as null values,
// which iterate as empty, so a malformed entry gives empty lists.
std::vector<SentReport> ReportsOf(const Json::Value& state) {
  std::vector<SentReport> reports;
  for (const Json::Value& entry : state["reports"]) {
    SentReport report;
    report.content_type = entry["content_type"].asString();
    const Json::Value& comm = entry["report"]["Body"]["QOSRep"]["QosList"][0]["AppendDesc"]["Comm"];
    for (const Json::Value& v : comm["IntList"]) report.ints.push_back(v.asInt64());
    for (const Json::Value& v : comm["StrList"]) report.texts.push_back(v.asString());
    reports.push_back(report);
  }
  return reports;
}

class ReporterTest : public StandinTest {
 protected:
  // Every test starts with no kept reports and the "ok" short-link reply. The adapter address is
  // fixed to six bytes and the MAC id cache is reset, so the MAC id is always kMacId. App data
  // points at a fresh scratch folder, so GUID files land there.
  void SetUp() override {
    StandinTest::SetUp();
    // A fatal failure in the base setup ends setup here, before any control call is made.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(standin_->Control("{\"clear_reports\":true,\"short_link_shape\":\"ok\"}"));
    SetAdapterAddressSourceForTest([](std::vector<uint8_t>& address) {
      address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
      return true;
    });
    ResetMacIdCacheForTest();
    SetAppDataDirForTest(appData_.path());
  }
  void TearDown() override {
    // Clears the test hooks so that later tests read the real adapter and app data again.
    SetAdapterAddressSourceForTest(nullptr);
    ResetMacIdCacheForTest();
    SetAppDataDirForTest(L"");
  }

  // Reports go to the HTTP authority and short links to the HTTPS one, with its CA file. A QOS
  // port of 0 leaves qos_host empty, which is how tests start without QOS.
  NetworkSettings Settings(uint16_t qosPort) const {
    NetworkSettings settings;
    settings.report_host = standin_->HttpAuthority();
    settings.short_link_host = standin_->HttpsAuthority();
    settings.qos_host = qosPort ? "127.0.0.1:" + std::to_string(qosPort) : "";
    settings.ca_file = standin_->CaFile();
    return settings;
  }

  // The Init result is only an EXPECT, so the reporter is still returned when QOS start-up differs
  // from what was expected.
  std::shared_ptr<QuillrunQos> StartReporter(uint16_t qosPort, bool expectQos) {
    auto qos = std::make_shared<QuillrunQos>();
    qos->UseNetworkSettings(Settings(qosPort));
    EXPECT_EQ(qos->Init(1, "http://unused.example/"), expectQos);
    return qos;
  }

  // Re-reads the endpoint state while pumping messages until at least `count` reports arrive or
  // kWaitMs passes. Callers assert the exact size, so a timeout shows up as a shorter vector.
  static std::vector<SentReport> WaitForReports(size_t count) {
    std::vector<SentReport> reports;
    PumpMessagesUntil(
        [&] {
          reports = ReportsOf(standin_->State());
          return reports.size() >= count;
        },
        kWaitMs);
    return reports;
  }

  // Sends a report through the bus service rather than calling the reporter directly.
  static void SendOnBus(const std::string& action) {
    auto report = std::make_shared<i_service_data_report>();
    report->action = action;
    invoke_service(report);
  }

  FakeRepoInfoService repoInfo_;
  testsupport::ScratchDir appData_;
};

const char kMacId[] = "7598b725a578ee13656d280b6520f326";  // MD5 of "001A2B3C4D5E"

TEST_F(ReporterTest, WithoutQosStartReportsCarryVersionZeroAndNoGuidFileIsMade) {
  auto qos = StartReporter(0, false);
  auto report = std::make_shared<i_service_data_report>();
  report->action = "launch_downloader";
  report->game_id = 999;  // the sender's own values are replaced
  report->client_type = "other";
  report->client_version = "77";
  report->mac_id = "mine";
  invoke_service(report);
  const std::vector<SentReport> reports = WaitForReports(1);
  ASSERT_EQ(reports.size(), 1u);
  const SentReport& sent = reports[0];
  EXPECT_EQ(sent.content_type, "application/x-www-form-urlencoded");
  // The sizes are asserted before indexing so that a short report fails the test instead of
  // reading out of range.
  ASSERT_GE(sent.ints.size(), 9u);
  EXPECT_EQ(sent.ints[5], 4242);  // game id from the repository information
  EXPECT_EQ(sent.ints[7], 0);     // client version
  ASSERT_GE(sent.texts.size(), 6u);
  EXPECT_EQ(sent.texts[1], kMacId);
  EXPECT_EQ(sent.texts[2], "launch_downloader");
  EXPECT_EQ(sent.texts[4], "DF_Quillstart");
  EXPECT_EQ(report->client_version, "0");
  // No Corvane folder under app data means no GUID file was written.
  EXPECT_EQ(GetFileAttributesW((appData_.path() + L"\\Corvane").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ReporterTest, QosStartGivesTheFileVersionAndKeepsOneGuid) {
  QosServerConfig config;
  config.answer = QosAnswer::kListSelf;
  QosServerStandin server(config);
  ASSERT_TRUE(server.Start());

  auto qos = StartReporter(server.port(), true);
  // 65538 is 0x00010002: 1 in the high 16 bits and 2 in the low 16 bits.
  EXPECT_EQ(qos->client_version(), 65538u);  // 1.2.3.4 from the test's version resource
  const std::wstring file = appData_.path() + L"\\Corvane\\Velmoor\\Common.ini";
  const std::wstring guid = ReadGuidValue(file);
  // 38 characters is the braced GUID text: 32 hex digits, four hyphens and two braces.
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), L'{');
  EXPECT_EQ(guid.back(), L'}');

  SendOnBus("start_download");
  const std::vector<SentReport> reports = WaitForReports(1);
  ASSERT_EQ(reports.size(), 1u);
  // The QOS-derived version reaches integer slot 7 of a bus report.
  EXPECT_EQ(reports[0].ints[7], 65538);

  // A second start keeps the stored GUID.
  auto again = StartReporter(server.port(), true);
  // The second reporter finds the file and keeps the stored GUID instead of writing a new one.
  EXPECT_EQ(ReadGuidValue(file), guid);
  // The GUID is ASCII, so narrowing each wide character gives its UTF-8 text.
  std::string utf8(guid.begin(), guid.end());
  EXPECT_EQ(again->client_guid(), utf8);
}

std::vector<std::wstring>* g_lines = nullptr;
void CaptureLine(const wchar_t* line) {
  // Lines arriving while g_lines is null are dropped, so the sink is harmless outside the capture
  // window.
  if (g_lines) g_lines->push_back(line);
}

// The reporter's lines as "<level>:<message>".
std::vector<std::wstring> ReporterLines(const std::vector<std::wstring>& lines) {
  std::vector<std::wstring> found;
  const std::wstring marker = L"[QuillrunQos][";
  for (std::wstring line : lines) {
    // Lines without the reporter's marker belong to other components and are skipped.
    const size_t at = line.find(marker);
    if (at == std::wstring::npos) continue;
    if (!line.empty() && line.back() == L'\n') line.pop_back();
    // The character after the marker is the level; the "]" after it is skipped. For example,
    // "...[QuillrunQos][E]cqos_get_qosconnd_iplist fail" becomes "E:cqos_get_qosconnd_iplist
    // fail".
    found.push_back(line.substr(at + marker.size(), 1) + L":" + line.substr(at + marker.size() + 2));
  }
  return found;
}

TEST_F(ReporterTest, FailedQosStartIsLoggedOnceWithTheClientsText) {
  QosServerConfig config;
  config.answer = QosAnswer::kListEmpty;
  QosServerStandin server(config);
  ASSERT_TRUE(server.Start());
  std::vector<std::wstring> lines;
  g_lines = &lines;
  SetDebugSinkForTest(&CaptureLine);
  auto qos = StartReporter(server.port(), false);
  SendOnBus("launch_downloader");
  SetDebugSinkForTest(nullptr);
  g_lines = nullptr;
  const std::vector<std::wstring> logged = ReporterLines(lines);
  // Exactly two lines are expected: the QOS failure logged once, and the trace of the one report.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], L"E:cqos_get_qosconnd_iplist fail");
  // rfind with position 0 is a starts-with check.
  EXPECT_EQ(logged[1].rfind(L"T:[QuillrunQos]ReportData req task_id=", 0), 0u) << logged[1];
  EXPECT_NE(logged[1].find(L"\"action\":\"launch_downloader\""), std::wstring::npos);
}

TEST_F(ReporterTest, GameIdFollowsRepositoryUpdates) {
  auto qos = StartReporter(0, false);
  auto update = std::make_shared<i_broadcast_repo_info_update>();
  // 2^32 + 5 puts a 1 above the low 32 bits.
  update->repo_info.game_id = (1ull << 32) + 5;
  send_broadcast(update);
  EXPECT_EQ(qos->game_id(), (1ull << 32) + 5);
  SendOnBus("end_download");
  const std::vector<SentReport> reports = WaitForReports(1);
  ASSERT_EQ(reports.size(), 1u);
  // Only the low 32 bits, 5, reach slot 5.
  EXPECT_EQ(reports[0].ints[5], 5);
  EXPECT_EQ(reports[0].ints[6], 0);
}

TEST_F(ReporterTest, ReportFromAnotherThreadCompletesOnTheUiThread) {
  auto qos = StartReporter(0, false);
  DWORD completionThread = 0;
  int taskId = 0;
  std::thread engine([&] {
    auto report = std::make_shared<i_service_data_report>();
    report->action = "crash";
    report->subaction = "main_process_crash";
    qos->ReportData(report);
    // A second report goes straight through CurlWrapper. A positive task id means it was queued.
    taskId = CurlWrapper::ReportData(
        [&](const http_res& res) {
          EXPECT_EQ(res.http_code, 200);
          completionThread = GetCurrentThreadId();
        },
        report);
  });
  engine.join();
  ASSERT_GT(taskId, 0);
  // The callback runs while this thread pumps messages, and it records the id of the thread it
  // runs on.
  ASSERT_TRUE(PumpMessagesUntil([&] { return completionThread != 0; }, kWaitMs));
  EXPECT_EQ(completionThread, GetCurrentThreadId());
  // Two reports are expected: one from qos->ReportData and one from CurlWrapper::ReportData.
  const std::vector<SentReport> reports = WaitForReports(2);
  ASSERT_EQ(reports.size(), 2u);
  // The subaction lands in text slot 3.
  EXPECT_EQ(reports[0].texts[3], "main_process_crash");
}

TEST_F(ReporterTest, NoReportHostQueuesNoReport) {
  auto qos = std::make_shared<QuillrunQos>();
  NetworkSettings settings = Settings(0);
  settings.report_host.clear();
  qos->UseNetworkSettings(settings);
  qos->Init(1, "");
  EXPECT_EQ(omra_kiv::http_util::GetReportEndpointUrl(), "");
  // With no endpoint URL, ReportData queues nothing and returns task id 0.
  EXPECT_EQ(CurlWrapper::ReportData([](const http_res&) {}, std::make_shared<i_service_data_report>()), 0);
  // Restores the report host so that later tests in this process send to the test endpoint again.
  omra_kiv::http_util::SetReportEndpointHost(standin_->HttpAuthority());
}

TEST_F(ReporterTest, ShortLinkRequestAndTheIntlUaReportForEachReply) {
  struct Case {
    const char* shape;
    const char* long_code;
  } cases[] = {
      {"ok", "long-PX1"},  {"not_found", ""}, {"server_error", ""}, {"not_json", ""},
      {"empty", ""},       {"no_code", ""},   {"code_number", ""},  {"code_bool", "true"},
      {"code_object", ""}, {"top_array", ""}, {"null", ""},         {"deep_nesting", ""},
  };
  // The reply shape is switched before each request. Only "ok" and "code_bool" are expected to
  // yield a long code; every other shape yields an empty one.
  auto qos = StartReporter(0, false);
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    ASSERT_TRUE(standin_->Control(std::string("{\"short_link_shape\":\"") + c.shape + "\"}"));
    // Each request, whatever the reply, is expected to add one "intl_ua" report.
    qos->RequestShort2Long("PX1", "intl77");
    const std::vector<SentReport> reports = WaitForReports(++seen);
    ASSERT_EQ(reports.size(), seen);
    const SentReport& sent = reports.back();
    EXPECT_EQ(sent.texts[2], "intl_ua");
    // Seven slots: six fixed text slots plus one piece for the short JSON.
    ASSERT_EQ(sent.texts.size(), 7u);
    // The sanitised compact JSON of {"long_code", "short_code"}.
    EXPECT_EQ(sent.texts[6], std::string("%7B'long_code':'") + c.long_code + "';'short_code':'PX1'%7D\n");
  }
  const Json::Value requests = standin_->State()["short_link_requests"];
  ASSERT_GE(requests.size(), 1u);
  const Json::Value& first = requests[0];
  // The second argument of RequestShort2Long arrives as game_id in the query.
  EXPECT_EQ(first["query"].asString(), "sdk_version=2.0&source=1&game_id=intl77");
  EXPECT_EQ(first["body"].asString(), "{\"code\":\"PX1\"}\n");
  EXPECT_EQ(first["headers"]["Referer"].asString(), "https://" + standin_->HttpsAuthority() + "/");
  EXPECT_EQ(first["headers"]["Content-Type"].asString(), "application/json");
}

// A long code of a megabyte of "{": the report keeps its first four slots,
// sanitised, and is sent (sanitising the whole code would take minutes).
TEST_F(ReporterTest, ShortLinkReplyOfAMegabyteOfBracesIsReportedCut) {
  // The reply shape is set before the reporter starts, so its first short-link request already
  // gets the braces.
  ASSERT_TRUE(standin_->Control("{\"short_link_shape\":\"code_braces\"}"));
  auto qos = StartReporter(0, false);
  // Reports already kept are counted so that the wait looks for exactly one more.
  const size_t before = ReportsOf(standin_->State()).size();
  qos->RequestShort2Long("PX1", "intl77");
  const std::vector<SentReport> reports = WaitForReports(before + 1);
  ASSERT_EQ(reports.size(), before + 1);
  const SentReport& sent = reports.back();
  EXPECT_EQ(sent.texts[2], "intl_ua");
  // Ten slots are six fixed slots plus four pieces, the most the ext text gets.
  ASSERT_EQ(sent.texts.size(), 10u);
  std::string sanitised = "%7B'long_code':'";
  while (sanitised.size() < 600) sanitised += "%7B";
  // Pieces are 127 bytes each. The last piece keeps 124 bytes and gets the closing "%7D", giving
  // 505 bytes in all.
  EXPECT_EQ(sent.texts[6], sanitised.substr(0, 127));
  EXPECT_EQ(sent.texts[7], sanitised.substr(127, 127));
  EXPECT_EQ(sent.texts[8], sanitised.substr(254, 127));
  EXPECT_EQ(sent.texts[9], sanitised.substr(381, 124) + "%7D");
}

TEST_F(ReporterTest, EmptyPromoteIdSendsNothing) {
  auto qos = StartReporter(0, false);
  const size_t before = standin_->State()["short_link_requests"].size();
  qos->RequestShort2Long("", "intl77");
  // A predicate that is never true simply pumps for 300 ms, giving any request time to arrive.
  PumpMessagesUntil([] { return false; }, 300);
  EXPECT_EQ(standin_->State()["short_link_requests"].size(), before);
  EXPECT_TRUE(ReportsOf(standin_->State()).empty());
}

}  // namespace
