// UI language resolution and the language text lookups of the windows and stages.
#include "app/ui_language.h"

#include <shlwapi.h>

#include <vector>

#include "lib_src/duilib/UILanguage.h"

// Comma-separated codes, read again on each ResolveUiLanguage call; when the list is empty no
// entry can match, so the configured code is kept.
std::wstring SupportedLanguages;

namespace {

constexpr int kLocaleBufferUnits = 20;

UserUiLanguageQuery g_userUiLanguageQuery = nullptr;

struct ResolvedLanguage {
  bool resolved = false;
  std::wstring code;
};

// One cache for the whole process, so the first call's resolution holds until
// ResetResolvedUiLanguageForTest replaces it with a fresh value.
ResolvedLanguage& Resolved() {
  static ResolvedLanguage resolved;
  return resolved;
}

// Empty entries between commas stay; nothing is trimmed.
std::vector<std::wstring> SplitSupported(const std::wstring& list) {
  // Example: "en_US,,fr_FR," gives "en_US", "", "fr_FR" and "", while an empty list gives no
  // entries at all.
  std::vector<std::wstring> entries;
  if (list.empty()) return entries;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(L',', start);
    entries.push_back(list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return entries;
}

// A case-insensitive prefix test in list order, so the first entry that starts with the prefix
// wins over any later, closer one.
const std::wstring* FirstStartingWith(const std::vector<std::wstring>& entries, const wchar_t* prefix) {
  const int length = lstrlenW(prefix);
  for (const std::wstring& entry : entries) {
    if (::StrCmpNIW(entry.c_str(), prefix, length) == 0) return &entry;
  }
  return nullptr;
}

const std::wstring* MatchUserLanguage(const std::vector<std::wstring>& entries) {
  const LANGID id = g_userUiLanguageQuery ? g_userUiLanguageQuery() : ::GetUserDefaultUILanguage();
  const LCID locale = MAKELCID(id, SORT_DEFAULT);
  wchar_t buffer[kLocaleBufferUnits] = {};
  ::GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, buffer, kLocaleBufferUnits);
  const int languageLength = lstrlenW(buffer);
  // Builds "language_COUNTRY" in place only when the buffer has room for the underscore and at
  // least one more unit after the language code.
  if (languageLength + 1 < kLocaleBufferUnits) {
    buffer[languageLength] = L'_';
    ::GetLocaleInfoW(locale, LOCALE_SISO3166CTRYNAME, buffer + languageLength + 1,
                     kLocaleBufferUnits - languageLength - 1);
  }
  if (const std::wstring* match = FirstStartingWith(entries, buffer)) return match;
  // Falls back to the language alone: a pt_BR user matches no "pt_BR" entry, so the prefix "pt"
  // picks pt_PT from the default list.
  buffer[languageLength] = L'\0';
  if (languageLength == 0) return nullptr;  // an empty prefix would match anything
  return FirstStartingWith(entries, buffer);
}

bool LoadFromSkin(const std::wstring& code) {
  return DuiLib::CLanguageTable::LoadFile(L"language\\" + code + L".xml");
}

}  // namespace

std::wstring ResolveUiLanguage(const std::wstring& configured) {
  const std::vector<std::wstring> entries = SplitSupported(SupportedLanguages);
  ResolvedLanguage& cached = Resolved();
  if (!cached.resolved) {
    cached.resolved = true;
    cached.code = configured;
  }
  // When the cache differs from the configured code, either because another code was configured or
  // because a match was already stored, it is returned untouched; the user's language is looked up
  // only while the cache still equals the configured code.
  if (cached.code != configured) return cached.code;
  if (const std::wstring* match = MatchUserLanguage(entries)) cached.code = *match;
  return cached.code;
}

void LoadLanguageFile(const std::wstring& configured) {
  if (!LoadFromSkin(ResolveUiLanguage(configured))) LoadFromSkin(configured);
}

std::wstring GetLanguageText(const std::wstring& key) {
  const std::wstring* text = DuiLib::CLanguageTable::Find(key);
  return text ? *text : key;
}

void SetUserUiLanguageQueryForTest(UserUiLanguageQuery query) { g_userUiLanguageQuery = query; }

void ResetResolvedUiLanguageForTest() { Resolved() = ResolvedLanguage(); }
