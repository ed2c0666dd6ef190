// One HTTP request on its way from the submitting thread to the worker and
// back to its reply thread. It belongs to exactly one thread at a time.
#pragma once

#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "http_util/curl_handles.h"
#include "http_util/http_res.h"
#include "http_util/transfer_limits.h"

namespace omra_kiv {
namespace http_util {

using HttpCallback = std::function<void(const http_res&)>;

// Which worker performs a request. The data reports have their own, so that
// a query stalled on its service until its time-out never holds them back.
enum class Worker { kQueries = 0, kReports = 1 };
constexpr size_t kWorkerCount = 2;

// The write callback of file transfers: returns what really reached the
// file, so a full disk fails the transfer instead of passing a truncated
// file off as complete.
size_t WriteChunkToFile(char* data, size_t size, size_t count, void* file);

// Where a memory transfer collects its reply, and how much it may hold.
struct MemorySink {
  std::string* body = nullptr;
  size_t max_bytes = 0;  // 0: no cap
  bool over_cap = false;
};

// The write callback of memory transfers: a chunk that would take the body
// past its cap is refused, which ends the transfer with a write error.
size_t AppendToBody(char* data, size_t size, size_t count, void* sink);

class http_req {
 public:
  http_req();  // creates the easy handle (bounds of a reply); error 1 when that fails
  http_req(const http_req&) = delete;
  http_req& operator=(const http_req&) = delete;

  // Preparation; each does nothing once an error is set.
  void SetUrl(const std::string& url);  // error 6 for a URL of another scheme than http or https
  void SetPostData(const std::string& body);
  void AddHeader(const std::string& line);
  void SetCallback(HttpCallback callback);
  void ReceiveToMemory();
  void ReceiveToFile(const std::wstring& path);
  // The time-outs and the reply cap of `kind` (a reply's until then).
  void SetTransferKind(TransferKind kind);

  void Perform();      // on the worker thread
  void RunCallback();  // on the reply thread; never lets an exception out

  http_res result;
  DWORD reply_thread = 0;
  UINT progress_msg = 0;
  Worker worker = Worker::kQueries;

 private:
  void ApplyTransportPolicy();
  void ApplyTlsPolicy();
  void LogLimitReached(CURLcode code) const;

  HttpCallback m_callback;
  MemorySink m_sink;
  CurlEasy m_easy;
  CurlHeaderList m_headers;
  OutputFile m_file;
};

}  // namespace http_util
}  // namespace omra_kiv
