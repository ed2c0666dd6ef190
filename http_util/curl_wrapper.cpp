// The transfers the program makes, built as requests and handed to the HTTP
// manager. The data report builds its body in report/ and posts it here.
#include "http_util/curl_wrapper.h"

#include <regex>

#include "http_util/http_mgr.h"

using omra_kiv::http_util::http_mgr;
using omra_kiv::http_util::http_req;

namespace CurlWrapper {
namespace {

int Submit(http_req* request) { return http_mgr::Instance().Submit(request); }

http_req* NewFormRequest(const std::string& url, const std::string& body, DWORD replyThread,
                         HttpCallback callback) {
  http_req* request = new http_req();
  request->reply_thread = replyThread;
  request->SetUrl(url);
  request->SetPostData(body);
  request->ReceiveToMemory();
  request->AddHeader("Content-Type:application/x-www-form-urlencoded");
  request->SetCallback(std::move(callback));
  request->worker = omra_kiv::http_util::Worker::kReports;
  return request;
}

}  // namespace

std::string RefererHeaderFor(const std::string& url) {
  static const std::regex kSchemeAndHost("^(http(s)?://[^\\s/]+)/.*");
  std::smatch match;
  if (!std::regex_search(url, match, kSchemeAndHost) || match[1].length() == 0) return "";
  return "Referer:" + match[1].str() + "/";
}

int PostJson(const std::string& url, const std::string& body, HttpCallback callback) {
  http_req* request = new http_req();
  request->SetUrl(url);
  request->SetPostData(body);
  request->ReceiveToMemory();
  const std::string referer = RefererHeaderFor(url);
  if (!referer.empty()) request->AddHeader(referer);
  request->AddHeader("Content-Type:application/json");
  request->SetCallback(std::move(callback));
  return Submit(request);
}

int PostForm(const std::string& url, const std::string& body, DWORD replyThread, HttpCallback callback) {
  return Submit(NewFormRequest(url, body, replyThread, std::move(callback)));
}

// The crashing thread may be the worker itself, or the worker may be stuck
// on a stalled service: the report must not wait behind either.
int PostCrashForm(const std::string& url, const std::string& body, DWORD replyThread, HttpCallback callback) {
  http_req* request = NewFormRequest(url, body, replyThread, std::move(callback));
  request->SetTransferKind(omra_kiv::http_util::TransferKind::kCrashReport);
  return http_mgr::Instance().SubmitOrPerform(request);
}

int DownloadToFile(const std::string& url, const std::wstring& path, HttpCallback callback) {
  if (url.empty()) return -1;
  http_req* request = new http_req();
  request->SetUrl(url);
  request->ReceiveToMemory();
  request->SetCallback(std::move(callback));
  request->SetTransferKind(omra_kiv::http_util::TransferKind::kFile);
  request->ReceiveToFile(path);
  return Submit(request);
}

}  // namespace CurlWrapper
