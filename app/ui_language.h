// The UI language: chosen once at start-up from the configured code, the
// supported list and the user's UI language; its texts come from the
// language file of the skin source. UI thread only.
#pragma once

#include <windows.h>

#include <string>

// Value of Quillrun\UISetting\SupportLanguage, set by WinMain.
extern std::wstring SupportedLanguages;

constexpr wchar_t kDefaultUiLanguage[] = L"en_US";
constexpr wchar_t kDefaultSupportedLanguages[] =
    L"de_DE,en_US,es_ES,fr_FR,id_ID,ja_JP,ko_KR,pt_PT,th_TH,zh_CN,zh_TW";

std::wstring ResolveUiLanguage(const std::wstring& configured);
void LoadLanguageFile(const std::wstring& configured);
// The text under the key, or the key itself when no loaded file defines it.
std::wstring GetLanguageText(const std::wstring& key);

// Test seams: the user's UI language query (null restores the system's) and
// forgetting the code resolved by the first call.
using UserUiLanguageQuery = LANGID (*)();
void SetUserUiLanguageQueryForTest(UserUiLanguageQuery query);
void ResetResolvedUiLanguageForTest();
