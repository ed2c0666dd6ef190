// The reporter. Init, the short-link lookup, the subscriber and the HTTP
// completions run on the UI thread; ReportData runs on whichever thread
// sends a report (the engine's threads and a crashing thread among them).
#include "report/quillrun_qos.h"

#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <climits>

#include "common/json_text.h"
#include "common/text_convert.h"
#include "cqos/cqos.h"
#include "http_util/curl_global.h"
#include "http_util/curl_wrapper.h"
#include "http_util/http_settings.h"
#include "http_util/main_thread.h"
#include "http_util/transfer_limits.h"
#include "lib_src/pellax/pellax_resolve.h"
#include "report/client_guid.h"
#include "report/host_resolve.h"
#include "report/json_reply.h"
#include "report/machine_id.h"
#include "report/module_version.h"
#include "report/report_data.h"

using omra_kiv::http_util::http_res;

namespace {

constexpr int kQosErrorBytes = 1024;
constexpr uint16_t kShortLinkPort = 443;
const char kClientType[] = "DF_Quillstart";
const char kShortLinkPath[] =
    "/api/v1/trabic.platform.game.TinyLinkProxy/Short2Long?sdk_version=2.0&source=1&game_id=";

// Packs major into the high 16 bits and minor into the low 16, dropping build and revision:
// version 3.12 gives (3 << 16) | 12 = 196620. Returns 0 when the module path or its version cannot
// be read.
uint32_t OwnClientVersion() {
  wchar_t path[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, path, MAX_PATH) == 0) return 0;
  uint16_t major = 0, minor = 0, build = 0, revision = 0;
  if (!GetModuleFileVersion(path, &major, &minor, &build, &revision)) return 0;
  return (static_cast<uint32_t>(major) << 16) | minor;
}

}  // namespace

QuillrunQos::QuillrunQos() : m_logger("QuillrunQos") {}

// m_qosHandle is non-null only after a successful cqos_init, because StartQos resets it to null on
// failure.
QuillrunQos::~QuillrunQos() {
  if (m_qosHandle != nullptr) cqos_destroy(&m_qosHandle);
}

// Takes effect only when called before Init, which reads "Quillrun.xml" only if no settings were
// given here.
void QuillrunQos::UseNetworkSettings(const NetworkSettings& settings) {
  m_settings = settings;
  m_settingsGiven = true;
}

// Locked because OnRepoInfoUpdate writes m_gameId on the UI thread while reporting threads read
// it.
uint64_t QuillrunQos::game_id() const {
  scoped_lock hold(m_repoLock);
  return m_gameId;
}

bool QuillrunQos::Init(int32_t businessId, const std::string& reportUrl) {
  // Start-up on the UI thread, before any thread can send a report.
  omra_kiv::http_util::InitCurlOnce();
  // Records this thread, so that HTTP completions are delivered to it.
  GetMainThreadId();
  auto repo = std::make_shared<i_service_get_repo_info>();
  // The current repo info is read once here, and each later broadcast replaces it; this happens
  // before the report service is registered below.
  invoke_service(repo);
  OnRepoInfoUpdate(repo->repo_info);

  subscribe_message_broadcast<i_broadcast_repo_info_update>(
      [this](const std::shared_ptr<i_broadcast_repo_info_update>& update) {
        OnRepoInfoUpdate(update->repo_info);
      });
  m_reportUrl = reportUrl;
  m_businessId = businessId;
  register_message_service<i_service_data_report>(
      [this](const std::shared_ptr<i_service_data_report>& report) { OnDataReportRequest(report); });

  if (!m_settingsGiven) m_settings = ReadNetworkSettings();
  // A missing or invalid report host is only logged. Init carries on, and returns false only when
  // the QOS start fails.
  if (!omra_kiv::http_util::SetReportEndpointHost(m_settings.report_host)) {
    m_logger.LogE(L"Quillrun\\Network\\ReportHost is empty or invalid: data reports are not sent");
  }
  omra_kiv::http_util::SetCaFile(m_settings.ca_file);

  // When the QOS start fails, the guid and client version are never read, so later reports carry
  // client version 0.
  if (!StartQos()) return false;
  m_clientGuid = GetClientGuid();
  m_clientVersion = OwnClientVersion();
  return true;
}

// The QOS host may carry ":port". "qos:9000" gives port 9000, while a plain "qos" keeps 8000.
bool QuillrunQos::StartQos() {
  std::string host;
  uint16_t port = kQosServerPort;
  if (!omra_kiv::http_util::SplitHostPort(m_settings.qos_host, kQosServerPort, host, port)) {
    m_logger.LogE(L"Quillrun\\Network\\QosHost is empty or invalid: no QOS start-up");
    return false;
  }
  // The name is looked up off this thread and waited for no longer than an
  // HTTP request's connection set-up.
  const long connectMs =
      omra_kiv::http_util::GetTransferLimits(omra_kiv::http_util::TransferKind::kReply).connect_ms;
  // connect_ms is used only when it is positive and fits an int; 0, a negative value or an
  // oversized value falls back to kSockResolveWaitMs.
  const int waitMs = connectMs > 0 && connectMs < INT_MAX ? static_cast<int>(connectMs) : kSockResolveWaitMs;
  const std::string address = ResolveHostIpv4(host, waitMs);
  if (address.empty()) {
    m_logger.LogE(L"Quillrun\\Network\\QosHost %s did not resolve within %d ms: no QOS start-up",
                  WideFromUtf8(host).c_str(), waitMs);
    return false;
  }
  char error[kQosErrorBytes] = {};
  // A negative result means failure. The handle is nulled so the destructor skips it, and the
  // error text is terminated in case the whole buffer was filled.
  if (cqos_init(&m_qosHandle, 0, address.c_str(), port, error, kQosErrorBytes) < 0) {
    m_qosHandle = nullptr;
    error[kQosErrorBytes - 1] = '\0';
    std::wstring text;
    AnsiToWide(error, text);
    m_logger.LogTextE(text.c_str());
    return false;
  }
  return true;
}

void QuillrunQos::OnRepoInfoUpdate(const RepoInfo& info) {
  scoped_lock hold(m_repoLock);
  m_gameId = info.game_id;
  m_branchId = info.branch_id;
  m_versionId = info.version_id;
  m_promoteId = info.promote_id;
}

void QuillrunQos::OnDataReportRequest(const std::shared_ptr<i_service_data_report>& report) {
  ReportData(report);
}

void QuillrunQos::ReportData(const std::shared_ptr<i_service_data_report>& report) {
  SendReport(report, &CurlWrapper::ReportData);
}

void QuillrunQos::ReportCrash(const std::shared_ptr<i_service_data_report>& report) {
  SendReport(report, &CurlWrapper::ReportCrashData);
}

// Null reports are dropped. Each report is stamped with the game id, client type, client version
// and machine id; the text is kept only for the log line.
void QuillrunQos::SendReport(const std::shared_ptr<i_service_data_report>& report, ReportSender send) {
  if (!report) return;
  report->game_id = game_id();
  report->client_type = kClientType;
  report->client_version = std::to_string(m_clientVersion.load());
  report->mac_id = GetMacId();
  const std::string text = report->to_string();
  GetMainThreadId();
  // The completion holds only a weak reference, so a reply that arrives after the reporter is gone
  // is ignored. This requires the reporter to be owned by a shared_ptr; otherwise lock fails and
  // every reply is dropped.
  std::weak_ptr<QuillrunQos> self = weak_from_this();
  const int taskId = send(
      [self](const http_res& res) {
        if (std::shared_ptr<QuillrunQos> alive = self.lock()) alive->OnReportDataRsp(res);
      },
      report);
  m_logger.LogT(L"[QuillrunQos]ReportData req task_id=%d, data=%s", taskId, WideFromUtf8(text).c_str());
}

// Logs every reply; only the body of a 200 reply also goes to the debugger output.
void QuillrunQos::OnReportDataRsp(const http_res& res) {
  m_logger.LogT(L"[QuillrunQos]ReportData rsp task_id=%d, http_code=%d, rep=%s", res.task_id, res.http_code,
                WideFromUtf8(res.body).c_str());
  if (res.http_code == 200) OutputDebugStringA(res.body.c_str());
}

// HttpOrigin returns "" for an empty or invalid host, and the URL is then "" as well. A ":port" in
// the host replaces 443, and the game id is appended as the last query value.
std::string QuillrunQos::ShortLinkUrl(const std::string& intlGameId) const {
  const std::string origin =
      omra_kiv::http_util::HttpOrigin("https", m_settings.short_link_host, kShortLinkPort);
  return origin.empty() ? "" : origin + kShortLinkPath + intlGameId;
}

// An empty promotion code sends nothing, not even the attribution report. Otherwise the body is
// {"code":"<promoteId>"}.
void QuillrunQos::RequestShort2Long(const std::string& promoteId, const std::string& intlGameId) {
  if (promoteId.empty()) return;
  Json::Value code(Json::objectValue);
  code["code"] = promoteId;
  const std::string body = json_compact_text(code);
  const std::string url = ShortLinkUrl(intlGameId);
  GetMainThreadId();
  if (url.empty()) {
    // Without the service the attribution is still reported, as a failed lookup.
    m_logger.LogE(L"Quillrun\\Network\\ShortLinkHost is empty or invalid: no short-link lookup");
    OnRequstReportData(promoteId, http_res());
    return;
  }
  std::weak_ptr<QuillrunQos> self = weak_from_this();
  CurlWrapper::PostJson(url, body, [self, promoteId](const http_res& res) {
    if (std::shared_ptr<QuillrunQos> alive = self.lock()) alive->OnRequstReportData(promoteId, res);
  });
}

// long_code stays "" unless the reply is a 200 that parses, is non-empty and has "code". The
// "intl_ua" report is sent in every case, through ReportData, so it is stamped like any other
// report.
void QuillrunQos::OnRequstReportData(const std::string& promoteId, const http_res& res) {
  m_logger.LogT(L"[QuillrunQos]OnRequstReportData http_code=%d, rep=%s", res.http_code,
                WideFromUtf8(res.body).c_str());
  std::string longCode;
  Json::Value reply;
  if (res.http_code == 200 && json_parse_text(res.body.c_str(), reply) && !IsNullOrEmpty(reply)) {
    if (const Json::Value* code = FindMember(reply, "code")) longCode = ReadReplyText(*code);
  }
  Json::Value ext(Json::objectValue);
  ext["long_code"] = longCode;
  ext["short_code"] = promoteId;
  auto report = std::make_shared<i_service_data_report>();
  report->action = "intl_ua";
  report->ext_content = json_compact_text(ext);
  ReportData(report);
}
