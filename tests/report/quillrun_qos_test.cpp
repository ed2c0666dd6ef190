// The reporter against the loopback report endpoint, short-link service and
// UDP QOS server: the fields it fills, the client version before and after
// the QOS start-up, the GUID file, the machine id and the short-link table.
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
#include "report/host_resolve.h"
#include "report/machine_id.h"
#include "report/module_version.h"
#include "report/quillrun_qos.h"
#include "report/report_data.h"
#include "standins/qos_server/qos_server_standin.h"

using omra_kiv::http_util::http_res;

namespace {

constexpr DWORD kWaitMs = 20000;

// The repository information the reporter starts from.
class FakeRepoInfoService : public control_base {
 public:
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
  std::vector<int64_t> ints;
  std::vector<std::string> texts;
  std::string content_type;
};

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

std::wstring ScratchDir(const wchar_t* name) {
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  static int serial = 0;
  std::wstring dir = std::wstring(cwd) + L"\\" + name + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                     std::to_wstring(GetTickCount()) + L"_" + std::to_wstring(++serial);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

std::wstring ReadGuidValue(const std::wstring& file) {
  wchar_t value[128] = {};
  GetPrivateProfileStringW(L"QOS", L"GUID", L"", value, 128, file.c_str());
  return value;
}

class ReporterTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(standin_->Control("{\"clear_reports\":true,\"short_link_shape\":\"ok\"}"));
    SetAdapterAddressSourceForTest([](std::vector<uint8_t>& address) {
      address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
      return true;
    });
    ResetMacIdCacheForTest();
    appData_ = ScratchDir(L"appdata");
    SetAppDataDirForTest(appData_);
  }
  void TearDown() override {
    SetAdapterAddressSourceForTest(nullptr);
    ResetMacIdCacheForTest();
    SetAppDataDirForTest(L"");
  }

  NetworkSettings Settings(uint16_t qosPort) const {
    NetworkSettings settings;
    settings.report_host = standin_->HttpAuthority();
    settings.short_link_host = standin_->HttpsAuthority();
    settings.qos_host = qosPort ? "127.0.0.1:" + std::to_string(qosPort) : "";
    settings.ca_file = standin_->CaFile();
    return settings;
  }

  std::shared_ptr<QuillrunQos> StartReporter(uint16_t qosPort, bool expectQos) {
    auto qos = std::make_shared<QuillrunQos>();
    qos->UseNetworkSettings(Settings(qosPort));
    EXPECT_EQ(qos->Init(1, "http://unused.example/"), expectQos);
    return qos;
  }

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

  static void SendOnBus(const std::string& action) {
    auto report = std::make_shared<i_service_data_report>();
    report->action = action;
    invoke_service(report);
  }

  FakeRepoInfoService repoInfo_;
  std::wstring appData_;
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
  ASSERT_GE(sent.ints.size(), 9u);
  EXPECT_EQ(sent.ints[5], 4242);  // game id from the repository information
  EXPECT_EQ(sent.ints[7], 0);     // client version
  ASSERT_GE(sent.texts.size(), 6u);
  EXPECT_EQ(sent.texts[1], kMacId);
  EXPECT_EQ(sent.texts[2], "launch_downloader");
  EXPECT_EQ(sent.texts[4], "DF_Quillstart");
  EXPECT_EQ(report->client_version, "0");
  EXPECT_EQ(GetFileAttributesW((appData_ + L"\\Corvane").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ReporterTest, QosStartGivesTheFileVersionAndKeepsOneGuid) {
  QosServerConfig config;
  config.answer = QosAnswer::kListSelf;
  QosServerStandin server(config);
  ASSERT_TRUE(server.Start());

  auto qos = StartReporter(server.port(), true);
  EXPECT_EQ(qos->client_version(), 65538u);  // 1.2.3.4 from the test's version resource
  const std::wstring file = appData_ + L"\\Corvane\\Velmoor\\Common.ini";
  const std::wstring guid = ReadGuidValue(file);
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), L'{');
  EXPECT_EQ(guid.back(), L'}');

  SendOnBus("start_download");
  const std::vector<SentReport> reports = WaitForReports(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].ints[7], 65538);

  // A second start keeps the stored GUID.
  auto again = StartReporter(server.port(), true);
  EXPECT_EQ(ReadGuidValue(file), guid);
  std::string utf8(guid.begin(), guid.end());
  EXPECT_EQ(again->client_guid(), utf8);
}

std::vector<std::wstring>* g_lines = nullptr;
void CaptureLine(const wchar_t* line) {
  if (g_lines) g_lines->push_back(line);
}

// The reporter's lines as "<level>:<message>".
std::vector<std::wstring> ReporterLines(const std::vector<std::wstring>& lines) {
  std::vector<std::wstring> found;
  const std::wstring marker = L"[QuillrunQos][";
  for (std::wstring line : lines) {
    const size_t at = line.find(marker);
    if (at == std::wstring::npos) continue;
    if (!line.empty() && line.back() == L'\n') line.pop_back();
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
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], L"E:cqos_get_qosconnd_iplist fail");
  EXPECT_EQ(logged[1].rfind(L"T:[QuillrunQos]ReportData req task_id=", 0), 0u) << logged[1];
  EXPECT_NE(logged[1].find(L"\"action\":\"launch_downloader\""), std::wstring::npos);
}

TEST_F(ReporterTest, GameIdFollowsRepositoryUpdates) {
  auto qos = StartReporter(0, false);
  auto update = std::make_shared<i_broadcast_repo_info_update>();
  update->repo_info.game_id = (1ull << 32) + 5;
  send_broadcast(update);
  EXPECT_EQ(qos->game_id(), (1ull << 32) + 5);
  SendOnBus("end_download");
  const std::vector<SentReport> reports = WaitForReports(1);
  ASSERT_EQ(reports.size(), 1u);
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
    taskId = CurlWrapper::ReportData(
        [&](const http_res& res) {
          EXPECT_EQ(res.http_code, 200);
          completionThread = GetCurrentThreadId();
        },
        report);
  });
  engine.join();
  ASSERT_GT(taskId, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return completionThread != 0; }, kWaitMs));
  EXPECT_EQ(completionThread, GetCurrentThreadId());
  const std::vector<SentReport> reports = WaitForReports(2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].texts[3], "main_process_crash");
}

TEST_F(ReporterTest, NoReportHostQueuesNoReport) {
  auto qos = std::make_shared<QuillrunQos>();
  NetworkSettings settings = Settings(0);
  settings.report_host.clear();
  qos->UseNetworkSettings(settings);
  qos->Init(1, "");
  EXPECT_EQ(omra_kiv::http_util::GetReportEndpointUrl(), "");
  EXPECT_EQ(CurlWrapper::ReportData([](const http_res&) {}, std::make_shared<i_service_data_report>()), 0);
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
  auto qos = StartReporter(0, false);
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    ASSERT_TRUE(standin_->Control(std::string("{\"short_link_shape\":\"") + c.shape + "\"}"));
    qos->RequestShort2Long("PX1", "intl77");
    const std::vector<SentReport> reports = WaitForReports(++seen);
    ASSERT_EQ(reports.size(), seen);
    const SentReport& sent = reports.back();
    EXPECT_EQ(sent.texts[2], "intl_ua");
    ASSERT_EQ(sent.texts.size(), 7u);
    // The sanitised compact JSON of {"long_code", "short_code"}.
    EXPECT_EQ(sent.texts[6], std::string("%7B'long_code':'") + c.long_code + "';'short_code':'PX1'%7D\n");
  }
  const Json::Value requests = standin_->State()["short_link_requests"];
  ASSERT_GE(requests.size(), 1u);
  const Json::Value& first = requests[0];
  EXPECT_EQ(first["query"].asString(), "sdk_version=2.0&source=1&game_id=intl77");
  EXPECT_EQ(first["body"].asString(), "{\"code\":\"PX1\"}\n");
  EXPECT_EQ(first["headers"]["Referer"].asString(), "https://" + standin_->HttpsAuthority() + "/");
  EXPECT_EQ(first["headers"]["Content-Type"].asString(), "application/json");
}

TEST_F(ReporterTest, EmptyPromoteIdSendsNothing) {
  auto qos = StartReporter(0, false);
  const size_t before = standin_->State()["short_link_requests"].size();
  qos->RequestShort2Long("", "intl77");
  PumpMessagesUntil([] { return false; }, 300);
  EXPECT_EQ(standin_->State()["short_link_requests"].size(), before);
  EXPECT_TRUE(ReportsOf(standin_->State()).empty());
}

TEST(MachineId, IsTheMd5OfTheFirstAdapterAddressAndAnAllZeroAddressIsRetried) {
  int queries = 0;
  std::vector<uint8_t> next = {0, 0, 0, 0, 0, 0};
  SetAdapterAddressSourceForTest([&](std::vector<uint8_t>& address) {
    ++queries;
    address = next;
    return true;
  });
  ResetMacIdCacheForTest();
  EXPECT_EQ(GetMacId(), "");
  EXPECT_EQ(GetMacId(), "");
  EXPECT_EQ(queries, 2);
  next = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_EQ(GetMacId(), kMacId);
  EXPECT_EQ(GetMacId(), kMacId);
  EXPECT_EQ(queries, 3);  // cached once found
  SetAdapterAddressSourceForTest([](std::vector<uint8_t>&) { return false; });
  ResetMacIdCacheForTest();
  EXPECT_EQ(GetMacId(), "");
  SetAdapterAddressSourceForTest(nullptr);
  ResetMacIdCacheForTest();
}

TEST(ClientGuid, AnExistingValueIsUsedAsItStands) {
  const std::wstring dir = ScratchDir(L"guid_kept");
  SetAppDataDirForTest(dir);
  const std::wstring file = GetClientGuidFile();
  CreateDirectoryW((dir + L"\\Corvane").c_str(), nullptr);
  CreateDirectoryW((dir + L"\\Corvane\\Velmoor").c_str(), nullptr);
  WritePrivateProfileStringW(L"QOS", L"GUID", L"kept-value", file.c_str());
  EXPECT_EQ(GetClientGuid(), "kept-value");
  EXPECT_EQ(ReadGuidValue(file), L"kept-value");
  SetAppDataDirForTest(L"");
}

TEST(ModuleVersion, ReadsTheVersionResourceOrLeavesTheOutputs) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  uint16_t major = 9, minor = 9, build = 9, revision = 9;
  ASSERT_TRUE(GetModuleFileVersion(self, &major, &minor, &build, &revision));
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 2);
  EXPECT_EQ(build, 3);
  EXPECT_EQ(revision, 4);

  const wchar_t* plain = L"no_version.txt";
  HANDLE file = CreateFileW(plain, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(file);
  uint16_t untouched[4] = {7, 7, 7, 7};
  EXPECT_FALSE(GetModuleFileVersion(plain, &untouched[0], &untouched[1], &untouched[2], &untouched[3]));
  EXPECT_EQ(untouched[0], 7);
  EXPECT_EQ(untouched[3], 7);
}

TEST(HostSettings, AreReadFromTheSettingsFile) {
  const std::wstring file = ScratchDir(L"settings") + L"\\Quillrun.xml";
  const char xml[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillrun>\n    <Network>\n"
      "        <ReportHost> 127.0.0.1:9 </ReportHost>\n"
      "        <ShortLinkHost>links.example</ShortLinkHost>\n"
      "        <QosHost />\n        <CaFile>certs\\ca.pem</CaFile>\n    </Network>\n</Quillrun>\n";
  HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(out, xml, sizeof(xml) - 1, &written, nullptr);
  CloseHandle(out);
  CConfig config;
  config.Open(file, false);
  const NetworkSettings settings = ReadNetworkSettings(config);
  EXPECT_EQ(settings.report_host, "127.0.0.1:9");
  EXPECT_EQ(settings.short_link_host, "links.example");
  EXPECT_EQ(settings.qos_host, "");
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring expected(exe);
  expected = expected.substr(0, expected.rfind(L'\\')) + L"\\certs\\ca.pem";
  EXPECT_EQ(settings.ca_file, std::string(expected.begin(), expected.end()));
}

TEST(ResolveHost, GivesDottedIpv4OrEmpty) {
  EXPECT_EQ(ResolveHostIpv4("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ResolveHostIpv4("localhost"), "127.0.0.1");
  EXPECT_EQ(ResolveHostIpv4(""), "");
}

TEST(HostSettings, SplitIntoHostAndPortAndMakeOrigins) {
  struct Case {
    const char* authority;
    bool ok;
    const char* host;
    uint16_t port;
    const char* reportOrigin;     // http, default port 8001
    const char* shortLinkOrigin;  // https, default port 443
  } cases[] = {
      {"svc.example.com", true, "svc.example.com", 8000, "http://svc.example.com:8001",
       "https://svc.example.com"},
      {"127.0.0.1:9001", true, "127.0.0.1", 9001, "http://127.0.0.1:9001", "https://127.0.0.1:9001"},
      {"[::1]:7", true, "::1", 7, "http://[::1]:7", "https://[::1]:7"},
      {"::1", true, "::1", 8000, "http://[::1]:8001", "https://[::1]"},
      {"", false, "", 0, "", ""},
      {":80", false, "", 0, "", ""},
      {"host:", false, "", 0, "", ""},
      {"host:0", false, "", 0, "", ""},
      {"host:70000", false, "", 0, "", ""},
      {"host:8x", false, "", 0, "", ""},
  };
  using omra_kiv::http_util::HttpOrigin;
  using omra_kiv::http_util::SplitHostPort;
  for (const Case& c : cases) {
    std::string host;
    uint16_t port = 0;
    EXPECT_EQ(SplitHostPort(c.authority, 8000, host, port), c.ok) << c.authority;
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
    EXPECT_EQ(HttpOrigin("http", c.authority, 8001), c.reportOrigin);
    EXPECT_EQ(HttpOrigin("https", c.authority, 443), c.shortLinkOrigin);
  }
}

}  // namespace
