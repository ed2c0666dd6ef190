// The front end of the HTTP client. Each operation queues one transfer on
// a worker (the data reports on their own) and returns its task id (1 or
// more), or 0 when nothing was queued, in which case the callback never
// runs.
#pragma once

#include <string>

#include "http_util/http_req.h"

namespace CurlWrapper {

using omra_kiv::http_util::HttpCallback;

// A JSON POST; completes on the calling thread (call it on the UI thread).
int PostJson(const std::string& url, const std::string& body, HttpCallback callback);

// A GET into a file; -1 for an empty URL (nothing created). Completes on the
// calling thread.
int DownloadToFile(const std::string& url, const std::wstring& path, HttpCallback callback);

// The "Referer:" line PostJson adds for `url`, or empty when none applies.
std::string RefererHeaderFor(const std::string& url);

// The report transfer without the body building: a form POST to `url`
// completing on `replyThread`. ReportData (report/report_data.h) and the
// benchmark use it.
int PostForm(const std::string& url, const std::string& body, DWORD replyThread, HttpCallback callback);

// PostForm for the crash report: under the crash report's short bounds, and
// performed on the calling thread when the worker cannot take it at once.
int PostCrashForm(const std::string& url, const std::string& body, DWORD replyThread, HttpCallback callback);

}  // namespace CurlWrapper
