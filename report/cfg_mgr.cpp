// The version query: request, reply handling and the repo-info service.
// UI thread only (completions arrive there through the HTTP client).
#include "report/cfg_mgr.h"

#include "common/json_text.h"
#include "common/logger.h"
#include "common/text_convert.h"
#include "http_util/curl_wrapper.h"
#include "http_util/main_thread.h"
#include "report/version_reply.h"

namespace {

Logger g_logger("CfgMgr");

std::shared_ptr<i_service_get_mini_game_info> GetMiniGameInfo() {
  auto info = std::make_shared<i_service_get_mini_game_info>();
  invoke_service(info);
  return info;
}

void CopyRecord(const RepoInfo& from, RepoInfo& to) { to.parse(from.to_string().c_str()); }

// Why a reply brought no version information, once: the run goes on with
// the controller's own figures, so only the log can tell.
void LogNoVersionInformation(const omra_kiv::http_util::http_res& res) {
  constexpr size_t kBodyShown = 200;
  if (res.error != 0) {
    g_logger.LogE(L"CCfgMgr::OnReqPkgInfo: version query failed, error %d (curl %d)",
                  static_cast<int>(res.error), static_cast<int>(res.curl_code));
  } else if (res.http_code != 200) {
    g_logger.LogE(L"CCfgMgr::OnReqPkgInfo: version service answered HTTP %d",
                  static_cast<int>(res.http_code));
  } else {
    g_logger.LogE(L"CCfgMgr::OnReqPkgInfo: no version information in the reply: %s",
                  WideFromUtf8(res.body.substr(0, kBodyShown)).c_str());
  }
}

}  // namespace

CCfgMgr::CCfgMgr(std::shared_ptr<CfgMgrOwner> owner) : m_owner(std::move(owner)) {
  register_message_service<i_service_get_repo_info>(
      [this](const std::shared_ptr<i_service_get_repo_info>& request) { OnRepoInfoRequest(request); });
}

void CCfgMgr::OnRepoInfoRequest(const std::shared_ptr<i_service_get_repo_info>& request) {
  FillRepoInfo(*request);
}

CCfgMgr::~CCfgMgr() = default;

void CCfgMgr::Init() {
  const std::shared_ptr<i_service_get_mini_game_info> info = GetMiniGameInfo();
  m_repoUri = m_owner ? m_owner->GetRepoUri() : "";
  const int32_t needLogin = m_owner ? m_owner->GetNeedLoginSetting() : -1;
  m_needLogin = needLogin != -1 ? needLogin > 0 : info->need_login_pack_cfg > 0;
  ReqPkgInfo();
}

bool CCfgMgr::ParseJson(const std::string& text, Json::Value& value) { return ParseStrictJson(text, value); }

std::string CCfgMgr::BuildRequestBody(uint64_t gameId, int32_t branchId) {
  Json::Value body(Json::objectValue);
  body["game_id"] = std::to_string(gameId);
  body["zone_id"] = "0";
  body["from_src"] = "pd_quillstart";
  body["branch_id"] = std::to_string(branchId);
  return json_compact_text(body);
}

void CCfgMgr::ReqPkgInfo() {
  const std::shared_ptr<i_service_get_mini_game_info> info = GetMiniGameInfo();
  const std::string body = BuildRequestBody(info->game_id, info->branch_id);
  GetMainThreadId();
  // An empty URL is still handed to the client, which refuses it: the call
  // starts the client's manager, and with it the message hook that delivers
  // every later completion, here on the UI thread during start-up.
  if (m_repoUri.empty()) {
    g_logger.LogE(L"CCfgMgr::ReqPkgInfo: Quillrun\\Pebrix\\RepoUri is empty; no version query");
  }
  std::weak_ptr<char> alive = m_alive;
  CurlWrapper::PostJson(m_repoUri, body, [this, alive](const omra_kiv::http_util::http_res& res) {
    if (alive.lock()) OnReqPkgInfo(res);
  });
}

void CCfgMgr::OnReqPkgInfo(const omra_kiv::http_util::http_res& res) {
  g_logger.LogV(L"CCfgMgr::OnReqPkgInfo res=%s", WideFromUtf8(res.body).c_str());
  // A failed transfer or an error status carries no version information,
  // whatever its body looks like: announced as "ret" 0 without an update.
  VersionReply reply;
  reply.send_respond = true;
  if (res.error == 0 && res.http_code == 200) reply = ReadVersionReply(res.body);
  if (!reply.update) LogNoVersionInformation(res);
  if (reply.update && reply.refused_version_bytes != 0) {
    g_logger.LogE(L"CCfgMgr::OnReqPkgInfo: version_id of %u bytes is no version string; taken as no version",
                  static_cast<unsigned>(reply.refused_version_bytes));
  }
  if (reply.update) {
    m_repoInfo.game_id = reply.game_id;
    m_repoInfo.branch_id = reply.branch_id;
    m_repoInfo.version_id = reply.version_id;
    m_repoInfo.total_size = reply.total_size;
    m_repoInfo.total_uncompress_size = reply.total_uncompress_size;
    auto update = std::make_shared<i_broadcast_repo_info_update>();
    CopyRecord(m_repoInfo, update->repo_info);
    send_broadcast(update);
  }
  if (reply.send_respond) {
    auto respond = std::make_shared<i_broadcast_version_info_respond>();
    respond->ret = reply.ret;
    send_broadcast(respond);
  }
}

// Callers that ask before the version service has answered get the
// controller's own game id, branch id, needed size and promote id.
void CCfgMgr::FillRepoInfo(i_service_get_repo_info& request) {
  if (m_repoInfo.game_id == 0) {
    const std::shared_ptr<i_service_get_mini_game_info> info = GetMiniGameInfo();
    m_repoInfo.game_id = info->game_id;
    m_repoInfo.branch_id = info->branch_id;
    m_repoInfo.total_size = info->mini_need_size;
    m_repoInfo.promote_id = info->promote_id;
  }
  CopyRecord(m_repoInfo, request.repo_info);
}
