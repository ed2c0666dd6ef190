// The window's texts in the UI language: sizes, speed, time left, language
// texts used as a format with one argument, the already-installed prompt and
// the folder check's size findings. Any thread; the language table is read.
#include "ui/display_text.h"

#include <cwchar>
#include <vector>

#include "app/ui_language.h"
#include "common/format.h"
#include "common/logger.h"
#include "common/string_util.h"

namespace {

Logger g_displayLog("MainWindow");

constexpr size_t kShortTextUnits = 32;
constexpr size_t kLanguageTextUnits = 260;
constexpr size_t kPromptUnits = 260;
constexpr double kGiB = 1073741824.0;
constexpr double kMiB = 1048576.0;
constexpr double kKiB = 1024.0;

// One conversion of a printf format: its length modifier and its letter.
struct Conversion {
  std::wstring length;
  wchar_t letter = L'\0';      // '\0' when the format ends inside it
  bool argumentWidth = false;  // '*': a width or precision read from the arguments
};

// The conversions of a printf format; "%%" is none.
std::vector<Conversion> Conversions(const std::wstring& format) {
  std::vector<Conversion> conversions;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') continue;
    if (i + 1 < format.size() && format[i + 1] == L'%') {
      ++i;
      continue;
    }
    Conversion conversion;
    size_t j = i + 1;
    while (j < format.size() && wcschr(L"-+ #0123456789.*", format[j])) {
      if (format[j] == L'*') conversion.argumentWidth = true;
      ++j;
    }
    while (j < format.size() && wcschr(L"hlLIqjzt0123456789", format[j])) conversion.length += format[j++];
    if (j < format.size()) conversion.letter = format[j];
    conversions.push_back(conversion);
    i = j;
  }
  return conversions;
}

// Exactly one conversion, of a letter among allowed, reading exactly the
// argument given: no length modifier other than "l" ("%ls" is a wide string
// and "%lf" a double everywhere; "%hs" would read a narrow string, "%Lf" a
// long double), no width or precision taken from the arguments.
bool HoldsOnly(const std::wstring& format, const wchar_t* allowed) {
  const std::vector<Conversion> conversions = Conversions(format);
  if (conversions.size() != 1) return false;
  const Conversion& c = conversions[0];
  return c.letter != L'\0' && wcschr(allowed, c.letter) && !c.argumentWidth &&
         (c.length.empty() || c.length == L"l");
}

// The language text under key used as a format with one argument of a
// conversion among allowed; any other text is shown as it stands.
template <class T>
std::wstring FormatWithOne(const std::wstring& key, const wchar_t* allowed, T argument) {
  const std::wstring format = GetLanguageText(key);
  if (!HoldsOnly(format, allowed)) {
    g_displayLog.LogE(L"language text %s is not a format with one %%%s; shown as it stands", key.c_str(),
                      allowed);
    return format;
  }
  wchar_t buffer[kLanguageTextUnits] = {};
  FormatWide(buffer, kLanguageTextUnits, format.c_str(), argument);
  return buffer;
}

std::wstring FormatShort(const wchar_t* format, double value) {
  wchar_t buffer[kShortTextUnits] = {};
  FormatWide(buffer, kShortTextUnits, format, value);
  return buffer;
}

// The language text with "{installed}" and "{new}" replaced in one pass (a
// version that holds a placeholder stays as it is), cut as a 260-unit buffer
// would cut it. Braces rather than printf: a translator's "%" cannot reach a
// conversion.
std::wstring FillVersionPrompt(const wchar_t* key, const std::wstring& installed, const std::wstring& fresh) {
  std::wstring text =
      FillPlaceholders(GetLanguageText(key), {{L"{installed}", installed}, {L"{new}", fresh}});
  if (text.size() >= kPromptUnits) text.resize(kPromptUnits - 1);
  return text;
}

}  // namespace

std::wstring FormatSize(double bytes) {
  if (bytes >= kGiB) return FormatShort(L"%.2f GB", bytes / kGiB);
  if (bytes >= kMiB) return FormatShort(L"%.2f MB", bytes / kMiB);
  if (bytes >= kKiB) return FormatShort(L"%.2f KB", bytes / kKiB);
  if (bytes > 1) return FormatShort(L"%.2f B", bytes);
  return L"0KB";
}

std::wstring FormatSpeedText(double speed) {
  if (speed >= 1024) return FormatShort(L"%.2f MB/s", speed / 1024);
  if (speed > 1) return FormatShort(L"%.2f KB/s", speed);
  return L"";
}

std::wstring FormatTimeLeftText(int32_t seconds) {
  if (seconds <= 0) return L"";
  wchar_t buffer[kShortTextUnits] = {};
  FormatWide(buffer, kShortTextUnits, L"%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  return buffer;
}

std::wstring FormatLanguageText(const std::wstring& key, const wchar_t* argument) {
  return FormatWithOne(key, L"s", argument);
}

std::wstring FormatLanguageText(const std::wstring& key, double argument) {
  return FormatWithOne(key, L"fFeEgG", argument);
}

std::wstring FormatInstalledPrompt(const std::wstring& installedVersion) {
  if (installedVersion.empty()) return GetLanguageText(L"TXT_ALREADY_INSTALLED");
  return FillVersionPrompt(L"TXT_OVERWRITE_INSTALLED_VERSION", L"(" + installedVersion + L")", L"");
}

std::wstring FormatUpdatePrompt(const std::wstring& installedVersion, const std::wstring& newVersion) {
  const std::wstring installedPart = installedVersion.empty() ? L"" : L"(" + installedVersion + L")";
  const std::wstring newPart = newVersion.empty() ? L"" : L"(" + newVersion + L")";
  return FillVersionPrompt(L"TXT_OVERWRITE_UPDATE", installedPart, newPart);
}

std::wstring FormatSizeMessage(SizeMessage message, uint64_t bytes) {
  const double size = static_cast<double>(bytes);
  if (message == SizeMessage::kInstallSize)
    return FormatLanguageText(L"TXT_GAME_INSTALL_SIZE", FormatSize(size).c_str());
  if (message == SizeMessage::kNoSpace) return FormatLanguageText(L"TIPS_NO_SPACE", FormatSize(size).c_str());
  return std::wstring();
}
