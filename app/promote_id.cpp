// Promote-id text rules; any thread.
#include "app/promote_id.h"

#include <windows.h>

#include <cwchar>

#include "app/pattern_search.h"
#include "common/logger.h"
#include "common/path_util.h"

std::wstring CutAtLastDot(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring MatchPromoteId(const std::wstring& processName, const std::wstring& pattern, Logger& logger) {
  if (processName.empty()) return std::wstring();
  // No attribution pattern needs more; a shorter pattern also bounds the
  // matcher's compile work.
  if (pattern.size() > kMaxPromotePatternLength) {
    logger.LogE(L"[MiniManager][GetPromoteID] invalid UARegExp=%.32s... length=%u, longer than %u",
                pattern.c_str(), static_cast<unsigned>(pattern.size()),
                static_cast<unsigned>(kMaxPromotePatternLength));
    return std::wstring();
  }
  const PatternSearch search = SearchPattern(processName, pattern);
  switch (search.outcome) {
    case PatternSearch::Outcome::kRefused:
    case PatternSearch::Outcome::kGaveUp:
      // The settings are expected to hold a valid pattern of bounded work; a
      // broken or runaway one only costs the attribution.
      logger.LogE(L"[MiniManager][GetPromoteID] invalid UARegExp=%s code=%d", pattern.c_str(), search.code);
      return std::wstring();
    case PatternSearch::Outcome::kNoMatch:
      return std::wstring();
    case PatternSearch::Outcome::kMatched:
      break;
  }
  if (search.groups < 1) return std::wstring();
  const std::wstring& id = search.group;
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

bool IsUsableIntlGameId(const std::wstring& id, Logger& logger) {
  if (id.empty() || IsPlainPromoteId(id)) return true;
  logger.LogE(L"[MiniManager] IntlGameID=%.64s length=%u is no plain name: no short-link lookup", id.c_str(),
              static_cast<unsigned>(id.size()));
  return false;
}
