// The failure texts of the download and the install (UI thread).
#include "app/failure_texts.h"

#include <vector>

#include "app/ui_language.h"
#include "common/string_util.h"

namespace {

// The engine's error codes: the file list could not be fetched, and the
// connection broke during the transfer.
constexpr uint32_t kEngineManifestFetchFailed = 30001;
constexpr uint32_t kEngineNetworkFailed = 30003;

}  // namespace

std::wstring ComponentFailureText(ComponentFailure failure) {
  switch (failure) {
    case ComponentFailure::kLoad:
      return GetLanguageText(L"TIPS_ENGINE_LOAD_FAILED");
    case ComponentFailure::kStart:
      return GetLanguageText(L"TIPS_ENGINE_START_FAILED");
    case ComponentFailure::kCrash:
      return GetLanguageText(L"TIPS_ENGINE_CRASHED");
  }
  return GetLanguageText(L"TIPS_ENGINE_CRASHED");
}

std::wstring RetryingText(int32_t triesLeft) {
  return FillPlaceholders(GetLanguageText(L"TIPS_DOWNLOAD_RETRYING"),
                          {{L"{left}", std::to_wstring(triesLeft)}});
}

bool IsNetworkErrorCode(uint32_t code) {
  return code == kEngineManifestFetchFailed || code == kEngineNetworkFailed;
}
