// Writes the distribution id into the launcher's configuration and removes
// its databases. UI thread.
#include "app/launcher_config.h"

#include <windows.h>
#include <shlwapi.h>

#include <json/json.h>

#include "common/json_text.h"
#include "common/config_file.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/plain_folder.h"
#include "common/scoped_handle.h"
#include "common/text_convert.h"

namespace {

std::string StyledText(const Json::Value& root) {
  // The launcher's own files are in this layout (three-space indentation,
  // one member per line), and the comments they hold are written back.
  Json::StyledWriter writer;
  return writer.write(root);
}

// A null member takes the id as an object would; any other kind cannot take
// it without losing what it holds.
bool CanHoldTheId(const Json::Value* info) { return info != nullptr && (info->isObject() || info->isNull()); }

}  // namespace

DistributeIdResult WriteLauncherDistributeId(const std::wstring& path, const std::wstring& distributeId,
                                             Logger& logger) {
  if (distributeId.empty()) return DistributeIdResult::kNoId;
  logger.LogE(L"[MiniManager][WriteDistributeId] path=%s distribute_id_=%s", path.c_str(),
              distributeId.c_str());
  if (!PathFileExistsW(path.c_str())) {
    logger.LogE(L"[MiniManager][WriteDistributeId] cfg file not found!");
    return DistributeIdResult::kNoFile;
  }
  std::string text;
  const ConfigFileRead read = ReadConfigFileTextWithin(path, true, kMaxLauncherConfigBytes, text);
  if (read == ConfigFileRead::kTooLarge) {
    logger.LogE(L"[MiniManager][WriteDistributeId] cfg file larger than %u bytes, not read",
                static_cast<unsigned>(kMaxLauncherConfigBytes));
    return DistributeIdResult::kUnreadable;
  }
  Json::Value root;
  if (read != ConfigFileRead::kRead ||
      !json_parse_text_with_comments(text.c_str(), text.c_str() + text.size(), root) || !root.isObject()) {
    return DistributeIdResult::kUnreadable;
  }
  if (!CanHoldTheId(root.find("LauncherInfo", "LauncherInfo" + 12)))
    return DistributeIdResult::kNoLauncherInfo;
  std::string id;
  WideToUtf8String(distributeId, id);
  root["LauncherInfo"]["DistributeID"] = id;
  return WriteConfigFileText(path, StyledText(root), true) ? DistributeIdResult::kWritten
                                                           : DistributeIdResult::kWriteFailed;
}

void DeleteLauncherDatabases(const std::wstring& appDataDir, Logger& logger) {
  const std::wstring folder = PathJoin(appDataDir, L"brov_launcher");
  // Held while the files go: the folder checked is the folder they leave.
  const ScopedHandle held = HoldPlainFolder(folder.c_str());
  if (!held.is_valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    logger.LogE(
        L"[MiniManager][DeleteLauncherDatabases] dir=%s is no plain folder, nothing deleted! error=%d",
        folder.c_str(), static_cast<int>(error));
    return;
  }
  for (const wchar_t* name : {L"test_launcher.db", L"production_launcher.db"}) {
    const std::wstring path = PathJoin(folder, name);
    if (!PathFileExistsW(path.c_str())) continue;
    if (!IsPlainFile(path.c_str())) {
      logger.LogE(
          L"[MiniManager][DeleteLauncherDatabases] file=%s is no plain file with one name, not deleted",
          path.c_str());
      continue;
    }
    DeleteFileW(path.c_str());
  }
}
