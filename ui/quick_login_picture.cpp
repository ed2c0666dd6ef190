// Picture file names of the quick-login window. Any thread; no state.
#include "ui/quick_login_picture.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "common/logger.h"
#include "common/md5.h"
#include "common/path_util.h"
#include "common/text_convert.h"

namespace {

std::wstring Md5Name(const std::string& utf8Url) {
  char* hex = Md5HexString(utf8Url.c_str());
  if (hex == nullptr) return std::wstring();
  std::wstring name(hex, hex + 32);
  free(hex);
  return name;
}

std::string NameAfterHost(const std::string& url) {
  for (const char* marker : {".cn/", ".com/"}) {
    const size_t at = url.find(marker);
    if (at != std::string::npos) return url.substr(at + strlen(marker));
  }
  return std::string();
}

bool IsDeviceName(const std::wstring& name) {
  // A device name stays a device with any extension ("con.png").
  std::wstring stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) c = static_cast<wchar_t>(towupper(c));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
  for (const wchar_t* device : kDevices) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
         stem[3] >= L'0' && stem[3] <= L'9';
}

}  // namespace

std::wstring PictureNameOfUrl(const std::string& utf8Url) {
  std::wstring name;
  const std::string tail = NameAfterHost(utf8Url);
  if (!tail.empty() && !Utf8ToWideString(tail, name)) name.clear();
  return name.empty() ? Md5Name(utf8Url) : name;
}

bool IsPlainFileName(const std::wstring& name) {
  if (name.empty() || name.find(L"..") != std::wstring::npos) return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name) {
    if (c < 0x20 || wcschr(L"\\/:*?\"<>|", c) != nullptr) return false;
  }
  return !IsDeviceName(name);
}

std::wstring PicturePathOfUrl(const std::wstring& exeDir, const std::string& utf8Url) {
  const std::wstring name = PictureNameOfUrl(utf8Url);
  if (!IsPlainFileName(name)) {
    LogMsg(kLogE, "QuickLogin", "[QuickLogin]picture name refused, not a plain file name: %s",
           utf8Url.c_str());
    return std::wstring();
  }
  const std::wstring path = PathJoin(PathJoin(exeDir, L"dl"), name);
  if (path.size() >= kPathUnits) {
    LogMsg(kLogE, "QuickLogin", "[QuickLogin]picture path too long for: %s", utf8Url.c_str());
    return std::wstring();
  }
  return path;
}
