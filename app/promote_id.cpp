// Promote-id text rules; any thread.
#include "app/promote_id.h"

#include <windows.h>

#include <cwchar>
#include <regex>

#include "common/logger.h"
#include "common/path_util.h"

std::wstring CutAtLastDot(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring MatchPromoteId(const std::wstring& processName, const std::wstring& pattern, Logger& logger) {
  if (processName.empty()) return std::wstring();
  // The library compiles a pattern by recursion, one level per nesting: a
  // long pattern can overflow the stack. No attribution pattern needs more.
  if (pattern.size() > kMaxPromotePatternLength) {
    logger.LogE(L"[MiniManager][GetPromoteID] invalid UARegExp=%.32s... length=%u, longer than %u",
                pattern.c_str(), static_cast<unsigned>(pattern.size()),
                static_cast<unsigned>(kMaxPromotePatternLength));
    return std::wstring();
  }
  std::wregex expression;
  try {
    expression.assign(pattern, std::regex_constants::ECMAScript | std::regex_constants::icase);
  } catch (const std::regex_error& error) {
    // The settings are expected to hold a valid pattern; a broken one only
    // costs the attribution.
    logger.LogE(L"[MiniManager][GetPromoteID] invalid UARegExp=%s code=%d", pattern.c_str(),
                static_cast<int>(error.code()));
    return std::wstring();
  }
  std::wsmatch match;
  try {
    if (!std::regex_search(processName, match, expression) || expression.mark_count() < 1) {
      return std::wstring();
    }
  } catch (const std::regex_error& error) {
    // Too complex a search for the library's limits.
    logger.LogE(L"[MiniManager][GetPromoteID] search failed code=%d", static_cast<int>(error.code()));
    return std::wstring();
  }
  std::wstring id = match[1].str();
  logger.LogE(L"[MiniManager][GetPromoteID] promote_id=%s", id.c_str());
  return id;
}

std::wstring PromoteIdFromParentName(const std::wstring& parentName, const std::wstring& pattern,
                                     Logger& logger) {
  const std::wstring name = CutAtLastDot(parentName);
  logger.LogE(L"[MiniManager][GetPromoteID] process_name=%s", name.c_str());
  return MatchPromoteId(name, pattern, logger);
}

namespace {

// Characters no Windows file name may hold: control characters, the
// separators, the drive colon and the wildcards.
bool IsFileNameChar(wchar_t c) { return c >= 0x20 && std::wcschr(L"<>:\"/\\|?*", c) == nullptr; }

}  // namespace

bool IsPlainPromoteId(const std::wstring& id) {
  if (id.empty() || id.size() > kMaxPromoteIdLength) return false;
  for (wchar_t c : id) {
    if (!IsFileNameChar(c)) return false;
  }
  if (id == L"." || id.find(L"..") != std::wstring::npos) return false;
  return !IsDosDeviceName(id);
}
