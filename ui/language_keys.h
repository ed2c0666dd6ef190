// Every language text the program looks up, with the printf conversion the
// code passes when it uses the text as a format. The language files of the
// skin source hold each of these keys.
#pragma once

enum class LanguageFormat { kPlain, kOneNumber, kOneString };

struct LanguageKey {
  const wchar_t* key;
  LanguageFormat format;
};

inline constexpr LanguageKey kLanguageKeys[] = {
    {L"TXT_INITIALIZING", LanguageFormat::kPlain},
    {L"TIPS_DOWNLOADING", LanguageFormat::kPlain},
    {L"TXT_DOWNLOAD_PAUSED", LanguageFormat::kPlain},
    {L"TIPS_INSTALLING", LanguageFormat::kPlain},
    {L"TIPS_CLOSE_DOWNLOAD", LanguageFormat::kPlain},
    {L"TIPS_CANCEL_DOWNLOAD", LanguageFormat::kPlain},
    {L"TIPS_CLOSE_INSTALLING", LanguageFormat::kPlain},
    {L"TXT_DISK_TOTAL_SIZE", LanguageFormat::kOneNumber},
    {L"TXT_DISK_USED_SIZE", LanguageFormat::kOneNumber},
    {L"TXT_DISK_FREE_SIZE", LanguageFormat::kOneString},
    {L"TXT_GAME_INSTALL_SIZE", LanguageFormat::kOneString},
    {L"TIPS_NO_SPACE", LanguageFormat::kOneString},
    {L"TIPS_RECYCLE_PATH", LanguageFormat::kPlain},
    {L"TIPS_INVALID_PATH_TOO_LONG", LanguageFormat::kPlain},
    {L"TIPS_INVALID_PATH_ILLEGAL", LanguageFormat::kPlain},
    {L"TIPS_INVALID_PATH_NO_PERMISSION", LanguageFormat::kPlain},
    {L"TIPS_ERROR_UNKNOW", LanguageFormat::kPlain},
    {L"TIPS_INVALID_PATH_FORM", LanguageFormat::kPlain},
    {L"TIPS_INVALID_PATH_NOT_LOCAL", LanguageFormat::kPlain},
    {L"TIPS_INVALID_PATH_CHARACTERS", LanguageFormat::kPlain},
    {L"TIPS_WRONG_PATH_INPUT", LanguageFormat::kPlain},
    {L"TIPS_INSTALL_PATH_TOO_LONG", LanguageFormat::kPlain},
    // The failures of the download and the install; an engine code's text
    // is followed by "(code, step).".
    {L"TIPS_DOWNLOAD_FAILED_CODE", LanguageFormat::kPlain},
    {L"TIPS_CHECK_NETWORK", LanguageFormat::kPlain},
    {L"TIPS_DOWNLOAD_RETRYING", LanguageFormat::kPlain},  // "{left}": the retries left,
    {L"TIPS_ENGINE_LOAD_FAILED", LanguageFormat::kPlain},
    {L"TIPS_ENGINE_START_FAILED", LanguageFormat::kPlain},
    {L"TIPS_ENGINE_CRASHED", LanguageFormat::kPlain},
    {L"TIPS_LAUNCHER_MISSING", LanguageFormat::kPlain},
    {L"TIPS_INSTALL_START_FAILED", LanguageFormat::kPlain},
    {L"TIPS_INSTALL_NOT_FOUND", LanguageFormat::kPlain},
    // The boxes at start-up; "{path}" is the installed game's folder.
    {L"TIPS_NEED_PERMISSIONS", LanguageFormat::kPlain},
    {L"TIPS_GAME_INSTALLED_AT", LanguageFormat::kPlain},
    {L"TXT_SELECT_PATH_TITLE", LanguageFormat::kPlain},
    {L"TXT_TRAY_OPEN", LanguageFormat::kPlain},
    {L"TXT_TRAY_EXIT", LanguageFormat::kPlain},
    // The already-installed prompt; the versioned forms hold "{installed}"
    // and "{new}" in place of the versions.
    {L"TXT_ALREADY_INSTALLED", LanguageFormat::kPlain},
    {L"TXT_OVERWRITE_INSTALLED_VERSION", LanguageFormat::kPlain},
    {L"TXT_OVERWRITE_UPDATE", LanguageFormat::kPlain},
    // The boxes after a failed game start hold "{code}" and "{path}".
    {L"TIPS_LAUNCH_GAME_FAILED", LanguageFormat::kPlain},
    {L"TIPS_START_GAME_BY_HAND", LanguageFormat::kPlain},
    // The box of a windowed run that ends on an internal error.
    {L"TIPS_INTERNAL_ERROR", LanguageFormat::kPlain},
    {L"TXT_ERROR_TITLE", LanguageFormat::kPlain},
};
