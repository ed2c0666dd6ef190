// The version and repository query: asks the platform's version service for
// the game's version and repository sizes, keeps the answer, announces it on
// the bus and serves "i_service_get_repo_info" from it. UI thread only.
#pragma once

#include <memory>
#include <string>

#include <json/json.h>

#include "bus/control_base.h"
#include "bus/repo_messages.h"
#include "http_util/http_res.h"
#include "report/cfg_mgr_owner.h"

class CCfgMgr : public control_base {
 public:
  explicit CCfgMgr(std::shared_ptr<CfgMgrOwner> owner);
  ~CCfgMgr() override;
  CCfgMgr(const CCfgMgr&) = delete;
  CCfgMgr& operator=(const CCfgMgr&) = delete;

  void Init();        // reads the inputs and sends the first query
  void ReqPkgInfo();  // one more query (the restart button)
  void OnReqPkgInfo(const omra_kiv::http_util::http_res& res);

  // The strict reading of a reply: false for empty text; no comments; the
  // top level an object or array.
  static bool ParseJson(const std::string& text, Json::Value& value);

  // The request body for a game: compact JSON, every value a string.
  static std::string BuildRequestBody(uint64_t gameId, int32_t branchId);

  const RepoInfo& repo_info() const { return m_repoInfo; }
  bool need_login() const { return m_needLogin; }

 private:
  // The typed "i_service_get_repo_info" service. Its string form is the
  // bus's adapter around it, which the bus never calls.
  void OnRepoInfoRequest(const std::shared_ptr<i_service_get_repo_info>& request);
  void FillRepoInfo(i_service_get_repo_info& request);

  std::shared_ptr<CfgMgrOwner> m_owner;
  bool m_needLogin = false;
  RepoInfo m_repoInfo;
  std::string m_repoUri;
  // Completions check it, so a reply arriving after destruction is ignored.
  std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
