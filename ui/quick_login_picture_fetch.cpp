// Account picture downloads of the quick-login window. Started and completed
// on the UI thread; the file work is done on completion, whether or not the
// window is still there.
#include <winsock2.h>  // before any windows.h: the HTTP client needs Winsock 2

#include "ui/quick_login_picture_fetch.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "common/logger.h"
#include "common/path_util.h"
#include "common/plain_folder.h"
#include "common/scoped_handle.h"
#include "http_util/curl_wrapper.h"
#include "ui/quick_login_picture.h"

namespace {

const char kLogModule[] = "QuickLogin";

// Only a web address is fetched: another scheme (file://server/share/...)
// would have the transfer open a network share with the player's
// credentials, or a local file.
bool IsWebAddress(const std::string& utf8Url) {
  for (const char* scheme : {"http://", "https://"}) {
    const size_t length = std::strlen(scheme);
    if (utf8Url.size() > length && _strnicmp(utf8Url.c_str(), scheme, length) == 0) return true;
  }
  return false;
}

// A new empty file beside the picture, held without delete sharing until the
// transfer has ended, so its name stays on it while the transfer opens it by
// name; invalid (logged) when none can be made.
ScopedHandle CreateTemporaryBeside(const std::wstring& path, const std::string& utf8Url, std::wstring& temp) {
  ScopedHandle file =
      CreateFileBeside(path, L".part", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, temp);
  if (!file.is_valid()) {
    const DWORD error = ::GetLastError();
    LogMsg(kLogE, kLogModule, "[QuickLogin]no temporary picture file, error %lu: host=%s",
           static_cast<unsigned long>(error), HostOfUrl(utf8Url).c_str());
  }
  return file;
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
    DeletePlainFile(temp.c_str());
    return;
  }
  if (!::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = ::GetLastError();
    DeletePlainFile(temp.c_str());
    LogMsg(kLogE, kLogModule, "[QuickLogin]picture not stored, error %lu: host=%s",
           static_cast<unsigned long>(error), HostOfUrl(result.url).c_str());
  }
}

}  // namespace

int FetchPictureFile(const std::string& utf8Url, const std::wstring& path,
                     std::function<void(const omra_kiv::http_util::http_res&)> done) {
  if (!IsWebAddress(utf8Url)) {
    LogMsg(kLogE, kLogModule, "[QuickLogin]picture refused, no http or https address: host=%s length=%u",
           HostOfUrl(utf8Url).c_str(), static_cast<unsigned>(utf8Url.size()));
    return 0;
  }
  std::wstring temp;
  auto held = std::make_shared<ScopedHandle>(CreateTemporaryBeside(path, utf8Url, temp));
  if (!held->is_valid()) return 0;
  const int taskId = CurlWrapper::DownloadToFile(
      utf8Url, temp, [temp, path, done, held](const omra_kiv::http_util::http_res& result) {
        held->reset();
        KeepOrDiscard(result, temp, path);
        if (done) done(result);
      });
  if (taskId <= 0) {  // no transfer: its callback never runs
    held->reset();
    DeletePlainFile(temp.c_str());
  }
  return taskId;
}
