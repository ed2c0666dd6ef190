// Request preparation (any thread) and the transfer itself (the worker).
#include "http_util/http_req.h"

#include <exception>

#include "common/logger.h"
#include "http_util/ca_bundle.h"
#include "http_util/curl_global.h"
#include "http_util/http_settings.h"
#include "http_util/url_scheme.h"

namespace omra_kiv {
namespace http_util {

// libcurl calls these from C frames: no exception may leave them. A chunk
// that cannot be stored aborts the transfer with a write error.
size_t AppendToBody(char* data, size_t size, size_t count, void* target) {
  MemorySink* sink = static_cast<MemorySink*>(target);
  if (data == nullptr || sink == nullptr || sink->body == nullptr || size == 0 || count == 0) return 0;
  const size_t bytes = size * count;
  if (sink->max_bytes != 0 && (bytes > sink->max_bytes || sink->body->size() > sink->max_bytes - bytes)) {
    sink->over_cap = true;
    return 0;
  }
  try {
    sink->body->append(data, bytes);
  } catch (...) {
    return 0;
  }
  return bytes;
}

size_t WriteChunkToFile(char* data, size_t size, size_t count, void* file) {
  if (data == nullptr || file == nullptr || size == 0 || count == 0) return 0;
  return fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

http_req::http_req() {
  InitCurlOnce();
  m_easy.reset(curl_easy_init());
  if (!m_easy) {
    result.error = kHttpNoHandle;
    return;
  }
  curl_easy_setopt(m_easy.get(), CURLOPT_HTTPGET, 1L);
  m_sink.body = &result.body;
  SetTransferKind(TransferKind::kReply);
  ApplyTransportPolicy();
  ApplyTlsPolicy();
  reply_thread = GetCurrentThreadId();
}

// What the player's environment could otherwise decide, and what a URL
// could make the elevated program do:
// - only http and https, redirects included;
// - no proxy: an empty proxy setting keeps libcurl from reading
//   http_proxy, HTTPS_PROXY, ALL_PROXY and NO_PROXY;
// - a name resolution cut off by the connect time-out is not waited for:
//   libcurl would otherwise join its resolver thread, however long the
//   system's resolver takes to give up.
void http_req::ApplyTransportPolicy() {
  CURL* easy = m_easy.get();
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kHttpProtocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kHttpProtocols);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
}

// Certificate and host-name checks stay on for every request. OpenSSL has no
// store of its own on Windows, so the system's root store is imported, plus
// the configured CA file when there is one, plus the shipped CA bundle.
void http_req::ApplyTlsPolicy() {
  CURL* easy = m_easy.get();
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
  const std::string caFile = GetCaFile();
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &AddCaBundle);
}

void http_req::SetUrl(const std::string& url) {
  if (result.error != kHttpOk) return;
  if (url.empty()) {
    result.error = kHttpMissingArgument;
    return;
  }
  result.url = url;
  // Refused before anything is opened or fetched: a file target is then
  // never created or emptied.
  if (!IsHttpUrl(url)) {
    result.error = kHttpUrlRefused;
    return;
  }
  curl_easy_setopt(m_easy.get(), CURLOPT_URL, result.url.c_str());
}

void http_req::SetPostData(const std::string& body) {
  if (result.error != kHttpOk) return;
  if (body.empty()) {
    result.error = kHttpMissingArgument;
    return;
  }
  curl_easy_setopt(m_easy.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(m_easy.get(), CURLOPT_COPYPOSTFIELDS, body.c_str());
}

void http_req::AddHeader(const std::string& line) {
  if (result.error != kHttpOk) return;
  if (line.empty()) {
    result.error = kHttpMissingArgument;
    return;
  }
  curl_slist* list = curl_slist_append(m_headers.get(), line.c_str());
  if (list == nullptr) return;  // out of memory: the old list is still intact
  m_headers.release();
  m_headers.reset(list);
  curl_easy_setopt(m_easy.get(), CURLOPT_HTTPHEADER, m_headers.get());
}

void http_req::SetCallback(HttpCallback callback) {
  if (result.error != kHttpOk) return;
  if (!callback) {
    result.error = kHttpMissingArgument;
    return;
  }
  m_callback = std::move(callback);
}

void http_req::SetTransferKind(TransferKind kind) {
  if (result.error != kHttpOk) return;
  const TransferLimits limits = GetTransferLimits(kind);
  CURL* easy = m_easy.get();
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_ms);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.total_ms);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.low_speed_seconds);
  m_sink.max_bytes = limits.max_body_bytes;
}

void http_req::ReceiveToMemory() {
  if (result.error != kHttpOk) return;
  curl_easy_setopt(m_easy.get(), CURLOPT_WRITEDATA, &m_sink);
  curl_easy_setopt(m_easy.get(), CURLOPT_WRITEFUNCTION, &AppendToBody);
}

void http_req::ReceiveToFile(const std::wstring& path) {
  if (result.error != kHttpOk) return;
  if (path.empty()) {
    result.error = kHttpMissingArgument;
    return;
  }
  m_file.reset(_wfopen(path.c_str(), L"wb"));
  if (!m_file) {
    result.error = kHttpFileNotOpened;
    return;
  }
  curl_easy_setopt(m_easy.get(), CURLOPT_WRITEDATA, m_file.get());
  curl_easy_setopt(m_easy.get(), CURLOPT_WRITEFUNCTION, &WriteChunkToFile);
}

void http_req::Perform() {
  if (result.error == kHttpOk) {
    const CURLcode code = curl_easy_perform(m_easy.get());
    LogLimitReached(code);
    if (code == CURLE_OPERATION_TIMEDOUT) {
      result.error = kHttpTimedOut;
      result.curl_code = CURLE_OPERATION_TIMEDOUT;
    } else if (code != CURLE_OK) {
      result.error = kHttpTransferFailed;
      result.curl_code = -static_cast<int32_t>(code);
    } else {
      long status = 0;
      if (curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
      result.http_code = static_cast<int32_t>(status);
    }
  }
  // The last buffered bytes reach the file only now: a failed close is a
  // failed transfer too.
  if (m_file && fclose(m_file.release()) != 0 && result.error == kHttpOk) {
    result.error = kHttpTransferFailed;
    result.curl_code = -static_cast<int32_t>(CURLE_WRITE_ERROR);
    result.http_code = 0;
  }
  result.done = true;
  result.finish_tick = GetTickCount();
}

void http_req::LogLimitReached(CURLcode code) const {
  if (code == CURLE_OPERATION_TIMEDOUT) {
    LogMsg(kLogE, "CurlWrapper", "task %d timed out: %s", int(result.task_id), result.url.c_str());
  } else if (code == CURLE_WRITE_ERROR && m_sink.over_cap) {
    LogMsg(kLogE, "CurlWrapper", "task %d stopped: the reply passed %u bytes: %s", int(result.task_id),
           unsigned(m_sink.max_bytes), result.url.c_str());
  }
}

void http_req::RunCallback() {
  if (!m_callback) return;
  try {
    m_callback(result);
  } catch (const std::exception& e) {
    LogMsg(kLogE, "CurlWrapper", "completion of task %d threw: %s", result.task_id, e.what());
  } catch (...) {
    LogMsg(kLogE, "CurlWrapper", "completion of task %d threw", result.task_id);
  }
}

}  // namespace http_util
}  // namespace omra_kiv
