// The reporter: serves "i_service_data_report", completes every report with
// the game id, client type, client version and machine id and posts it to
// the report endpoint; at start-up it runs the UDP QOS exchange and resolves
// the promotion short code through the short-link service.
#pragma once

#include <winsock2.h>  // before windows.h (critical_section.h): libcurl needs Winsock 2

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bus/control_base.h"
#include "bus/repo_messages.h"
#include "bus/report_messages.h"
#include "common/critical_section.h"
#include "common/logger.h"
#include "http_util/http_res.h"
#include "report/network_settings.h"

struct cqos_handle;

class QuillrunQos : public control_base, public std::enable_shared_from_this<QuillrunQos> {
 public:
  QuillrunQos();
  ~QuillrunQos() override;
  QuillrunQos(const QuillrunQos&) = delete;
  QuillrunQos& operator=(const QuillrunQos&) = delete;

  // UI thread, once. True when the UDP QOS client started.
  bool Init(int32_t businessId, const std::string& reportUrl);
  // Any thread.
  void ReportData(const std::shared_ptr<i_service_data_report>& report);
  // The crashing thread: as ReportData, but sent from that thread when the
  // HTTP worker cannot take it at once (see CurlWrapper::ReportCrashData).
  void ReportCrash(const std::shared_ptr<i_service_data_report>& report);
  // UI thread.
  void RequestShort2Long(const std::string& promoteId, const std::string& intlGameId);

  void OnRepoInfoUpdate(const RepoInfo& info);
  void OnReportDataRsp(const omra_kiv::http_util::http_res& res);
  void OnRequstReportData(const std::string& promoteId, const omra_kiv::http_util::http_res& res);

  // The hosts come from "Quillrun.xml" at Init unless given here first.
  void UseNetworkSettings(const NetworkSettings& settings);

  uint32_t client_version() const { return m_clientVersion; }
  uint64_t game_id() const;
  const std::string& client_guid() const { return m_clientGuid; }

 private:
  // The typed "i_service_data_report" service. Its string form is the bus's
  // adapter around it, which the bus never calls.
  void OnDataReportRequest(const std::shared_ptr<i_service_data_report>& report);
  bool StartQos();
  using ReportSender = int (*)(std::function<void(const omra_kiv::http_util::http_res&)>,
                               std::shared_ptr<i_service_data_report>);
  void SendReport(const std::shared_ptr<i_service_data_report>& report, ReportSender send);
  std::string ShortLinkUrl(const std::string& intlGameId) const;

  Logger m_logger;
  std::atomic<uint32_t> m_clientVersion{0};
  mutable critical_section m_repoLock;  // m_gameId is read by reporting threads
  uint64_t m_gameId = 0;
  int32_t m_branchId = 0;
  std::string m_versionId;
  std::string m_promoteId;
  cqos_handle* m_qosHandle = nullptr;
  int32_t m_businessId = 0;
  std::string m_reportUrl;
  std::string m_clientGuid;
  NetworkSettings m_settings;
  bool m_settingsGiven = false;
};
