// Picture file names of the quick-login window. Any thread; no state.
#include "ui/quick_login_picture.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/logger.h"
#include "common/md5.h"
#include "common/path_util.h"
#include "common/plain_folder.h"
#include "common/text_convert.h"

namespace {

// Widens the 32 hex characters of the hash buffer one byte to one unit and releases the buffer
// with free; a null hash gives an empty name, which SplitPictureName then refuses.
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

// Limit for each folder or file piece, counted in UTF-16 units; the whole path is limited
// separately by kPathUnits.
constexpr size_t kMaxNameUnits = 255;

// The name's pieces as folders then file, or false when a piece is refused.
bool SplitPictureName(const std::wstring& name, std::vector<std::wstring>& pieces) {
  pieces.clear();
  size_t start = 0;
  for (;;) {
    // Either separator splits, so "a\b.png" gives the same pieces as "a/b.png"; an empty piece
    // anywhere but at the end after a separator is refused, so "/b" and "a//b" fail.
    const size_t slash = name.find_first_of(L"/\\", start);
    std::wstring piece = name.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    const bool last = slash == std::wstring::npos;
    if (last && piece.empty() && !pieces.empty()) piece = L"0";  // "a/" names the file "0"
    if (!IsPlainFileName(piece) || piece.size() > kMaxNameUnits) return false;
    pieces.push_back(piece);
    if (last) return true;
    start = slash + 1;
  }
}

void LogRefused(const char* why, const std::string& utf8Url) {
  // Picture addresses can carry tokens: never the whole address.
  LogMsg(kLogE, "QuickLogin", "[QuickLogin]picture refused, %s: host=%s length=%u", why,
         HostOfUrl(utf8Url).c_str(), static_cast<unsigned>(utf8Url.size()));
}

}  // namespace

std::string HostOfUrl(const std::string& utf8Url) {
  const size_t scheme = utf8Url.find("://");
  if (scheme == std::string::npos) return std::string();
  const size_t start = scheme + 3;
  std::string authority = utf8Url.substr(start, utf8Url.find_first_of("/\\?#", start) - start);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

std::wstring PictureNameOfUrl(const std::string& utf8Url) {
  std::wstring name;
  const std::string tail = NameAfterHost(utf8Url);
  // A tail that does not convert from UTF-8 falls back to the hash name, just like a missing one.
  if (!tail.empty() && !Utf8ToWideString(tail, name)) name.clear();
  return name.empty() ? Md5Name(utf8Url) : name;
}

bool IsPlainFileName(const std::wstring& name) {
  // ".." anywhere is refused, so "a..png" fails as well as "..".
  if (name.empty() || name.find(L"..") != std::wstring::npos) return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name) {
    if (c < 0x20 || wcschr(L"\\/:*?\"<>|", c) != nullptr) return false;
  }
  return !IsDosDeviceName(name);
}

std::wstring PicturePathOfUrl(const std::wstring& exeDir, const std::string& utf8Url) {
  std::vector<std::wstring> pieces;
  if (!SplitPictureName(PictureNameOfUrl(utf8Url), pieces)) {
    LogRefused("not a plain file name", utf8Url);
    return std::wstring();
  }
  std::wstring path = PathJoin(exeDir, L"dl");
  for (const std::wstring& piece : pieces) path = PathJoin(path, piece);
  if (path.size() >= kPathUnits) {
    LogRefused("path too long", utf8Url);
    return std::wstring();
  }
  return path;
}

bool HoldPictureFolders(const std::wstring& exeDir, const std::wstring& path, HeldFolders& held) {
  const std::wstring root = TrimEndSeparators(exeDir);
  std::vector<std::wstring> names;
  // Folder names are collected only for a path strictly under exeDir: for exeDir "C:\app\" and
  // "C:\app\dl\a\b.png" they are "dl" and "a", and the file name after the last backslash is left
  // out.
  if (path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
      path[root.size()] == L'\\') {
    size_t start = root.size() + 1;
    for (size_t slash = path.find(L'\\', start); slash != std::wstring::npos;
         slash = path.find(L'\\', start)) {
      names.push_back(path.substr(start, slash - start));
      start = slash + 1;
    }
  }
  if (names.empty() || !MakePlainFolders(root, names, held)) {
    // The error is read before logging so the log call cannot overwrite it; a path outside exeDir
    // reports ERROR_BAD_PATHNAME.
    const DWORD error = names.empty() ? DWORD(ERROR_BAD_PATHNAME) : GetLastError();
    // The folder names come from the address: they are not logged either.
    LogMsg(kLogE, "QuickLogin", "[QuickLogin]picture folder not used (a link, or not made), error %lu",
           static_cast<unsigned long>(error));
    return false;
  }
  return true;
}
