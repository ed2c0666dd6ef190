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
#include "common/text_convert.h"

namespace {

std::string StyledText(const Json::Value& root) {
  // The launcher's own files are in this layout: three-space indentation,
  // one member per line.
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "   ";
  builder["commentStyle"] = "None";
  return Json::writeString(builder, root) + "\n";
}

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
  Json::Value root;
  if (!ReadConfigFileText(path, true, text) ||
      !json_parse_text(text.c_str(), text.c_str() + text.size(), root) || !root.isObject()) {
    return DistributeIdResult::kUnreadable;
  }
  // A member of another kind cannot take the id without losing what it holds.
  const Json::Value* info = root.find("LauncherInfo", "LauncherInfo" + 12);
  if (info == nullptr || !info->isObject()) return DistributeIdResult::kNoLauncherInfo;
  std::string id;
  WideToUtf8String(distributeId, id);
  root["LauncherInfo"]["DistributeID"] = id;
  return WriteConfigFileText(path, StyledText(root), true) ? DistributeIdResult::kWritten
                                                           : DistributeIdResult::kWriteFailed;
}

void DeleteLauncherDatabases(const std::wstring& appDataDir) {
  static const wchar_t* const kDatabases[] = {L"brov_launcher\\test_launcher.db",
                                              L"brov_launcher\\production_launcher.db"};
  for (const wchar_t* name : kDatabases) {
    const std::wstring path = PathJoin(appDataDir, name);
    if (PathFileExistsW(path.c_str())) DeleteFileW(path.c_str());
  }
}
