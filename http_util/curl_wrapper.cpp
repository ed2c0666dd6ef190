// The transfers the program makes, built as requests and handed to the HTTP
// manager. The data report builds its body in report/ and posts it here.
#include "http_util/curl_wrapper.h"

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

// "http://" or "https://", then a host of at least one character without
// white space, ending at a slash: read in one pass over the host alone, so a
// URL of any length costs no more than its host.
std::string RefererHeaderFor(const std::string& url) {
  for (const char* scheme : {"http://", "https://"}) {
    const size_t hostStart = std::char_traits<char>::length(scheme);
    if (url.compare(0, hostStart, scheme) != 0) continue;
    const size_t hostEnd = url.find_first_of(std::string("/ \t\n\v\f\r", 7), hostStart);
    if (hostEnd == std::string::npos || hostEnd == hostStart || url[hostEnd] != '/') return "";
    return "Referer:" + url.substr(0, hostEnd) + "/";
  }
  return "";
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
