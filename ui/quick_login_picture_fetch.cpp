// Account picture downloads of the quick-login window. Started and completed
// on the UI thread; the file work is done on completion, whether or not the
// window is still there.
#include <winsock2.h>  // before any windows.h: the HTTP client needs Winsock 2

#include "ui/quick_login_picture_fetch.h"

#include <windows.h>

#include <cstdint>

#include "common/logger.h"
#include "common/path_util.h"
#include "http_util/curl_wrapper.h"
#include "ui/quick_login_picture.h"

namespace {

const char kLogModule[] = "QuickLogin";

// A new empty file in the picture's folder, or empty (logged).
std::wstring CreateTemporaryBeside(const std::wstring& path, const std::string& utf8Url) {
  const std::wstring folder = path.substr(0, path.find_last_of(L"\\/"));
  wchar_t temp[MAX_PATH] = {};
  if (folder.empty() || ::GetTempFileNameW(folder.c_str(), L"pic", 0, temp) == 0) {
    const DWORD error = ::GetLastError();
    LogMsg(kLogE, kLogModule, "[QuickLogin]no temporary picture file, error %lu: host=%s",
           static_cast<unsigned long>(error), HostOfUrl(utf8Url).c_str());
    return std::wstring();
  }
  return temp;
}

bool IsWholePicture(const omra_kiv::http_util::http_res& result, const std::wstring& temp) {
  uint64_t size = 0;
  return result.error == omra_kiv::http_util::kHttpOk && result.http_code == 200 &&
         QueryFileSize(temp, size) && size != 0;
}

// The transfer's file becomes the picture, or goes.
void KeepOrDiscard(const omra_kiv::http_util::http_res& result, const std::wstring& temp,
                   const std::wstring& path) {
  if (!IsWholePicture(result, temp)) {
    // Picture addresses can carry tokens: only the host is logged.
    LogMsg(kLogE, kLogModule, "[QuickLogin]picture not kept: status %d, error %d, curl %d: host=%s",
           result.http_code, result.error, result.curl_code, HostOfUrl(result.url).c_str());
    ::DeleteFileW(temp.c_str());
    return;
  }
  if (!::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    LogMsg(kLogE, kLogModule, "[QuickLogin]picture not stored, error %lu: host=%s",
           static_cast<unsigned long>(error), HostOfUrl(result.url).c_str());
  }
}

}  // namespace

int FetchPictureFile(const std::string& utf8Url, const std::wstring& path,
                     std::function<void(const omra_kiv::http_util::http_res&)> done) {
  const std::wstring temp = CreateTemporaryBeside(path, utf8Url);
  if (temp.empty()) return 0;
  const int taskId = CurlWrapper::DownloadToFile(
      utf8Url, temp, [temp, path, done](const omra_kiv::http_util::http_res& result) {
        KeepOrDiscard(result, temp, path);
        if (done) done(result);
      });
  if (taskId <= 0) ::DeleteFileW(temp.c_str());  // no transfer: its callback never runs
  return taskId;
}
