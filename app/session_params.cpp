// Fills the engine's session record; runs on the UI thread before each
// CreateSession.
#include "app/session_params.h"

#include <cstring>

namespace {

// A bounded copy that always ends in NUL; false when the text was cut.
template <typename Char>
bool CopyText(Char* field, size_t capacity, const std::basic_string<Char>& text) {
  const bool fits = text.size() < capacity;
  const size_t count = fits ? text.size() : capacity - 1;
  std::memcpy(field, text.data(), count * sizeof(Char));
  field[count] = 0;
  return fits;
}

// Folder fields hold 512 units with the NUL.
bool CopyFolder(wchar_t* field, const std::wstring& text) { return CopyText(field, 512, text); }

bool CopyIfSet(char* field, size_t capacity, const std::string& text) {
  return text.empty() || CopyText(field, capacity, text);
}

}  // namespace

std::unique_ptr<SessionParams> NewSessionParams() {
  std::unique_ptr<SessionParams> params(new SessionParams);
  std::memset(params.get(), 0, sizeof(SessionParams));
  return params;
}

bool FillSessionParams(const SessionSettings& settings, SessionParams* params) {
  params->channel_id = settings.channel_id;
  params->reserved1 = 0;
  params->reserved2 = 0;
  params->game_id = settings.game_id;
  params->reserved3 = 0;
  params->branch_id = settings.branch_id;
  params->version_id = settings.version_id;

  bool fits = true;
  // download_dir is twice as wide as a folder: only its first 512 units are written.
  fits &= CopyFolder(params->download_dir, settings.download_dir);
  fits &= CopyFolder(params->install_dir, settings.download_dir);
  fits &= CopyFolder(params->launcher_dir, settings.download_dir + L"\\launcher");
  fits &= CopyFolder(params->work_dir, settings.work_dir);
  params->vesk_game = settings.vesk_game ? 1 : 0;
  fits &= CopyIfSet(params->repo_uri, sizeof(params->repo_uri), settings.repo_uri);
  fits &= CopyIfSet(params->install_script, sizeof(params->install_script), settings.install_script);
  fits &= CopyIfSet(params->proxy, sizeof(params->proxy), settings.proxy);
  std::memcpy(params->options, kSessionOptions, sizeof(kSessionOptions));
  return fits;
}
