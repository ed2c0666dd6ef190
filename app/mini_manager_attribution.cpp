// Attribution and post-download registration of the controller: each step
// is a unit of its own; these methods hand them the controller's settings.
// UI thread, apart from ReportCrash (the thread that crashed).
#include <winsock2.h>  // before windows.h: the reporter needs Winsock 2

#include "app/crash_report.h"
#include "app/install_dir_remover.h"
#include "app/launcher_config.h"
#include "app/mini_manager.h"
#include "app/parent_process.h"
#include "app/promote_id.h"
#include "app/promote_id_file.h"
#include "app/url_protocol.h"
#include "common/path_util.h"
#include "report/quillrun_qos.h"

std::wstring MiniManager::GetPromoteID() {
  return PromoteIdFromParentName(GetParentProcessName(logger_), ua_reg_exp_, logger_);
}

void MiniManager::WritePromoteId() {
  std::wstring folder;
  if (!GetPromoteIdFolder(intl_game_id_, logger_, folder)) return;
  WritePromoteIdFile(folder, promote_id_, logger_);
}

void MiniManager::OnDownloadSuccess() {
  // A run that is ending (the install stage could not start) registers
  // nothing more.
  if (quit_started_) {
    logger_.LogE(L"[MiniManager][OnDownloadSuccess] quit started, no registration");
    return;
  }
  if (!RegisterUrlProtocol(launcher_exe_path_, logger_)) {
    logger_.LogE(L"[MiniManager][OnDownloadSuccess] write url protocol failed %s",
                 launcher_exe_path_.c_str());
  }
  WriteDistributeId();
  wchar_t appData[kPathUnits] = {};
  if (ReadEnvironmentPath(L"appdata", appData)) DeleteLauncherDatabases(appData, logger_);
}

void MiniManager::WriteDistributeId() {
  WriteLauncherDistributeId(install_path_ + L"\\" + launcher_cfg_path_, distribute_id_, logger_);
}

void MiniManager::RemoveInstallDir() {
  if (RemoveRecordedFolder(install_path_, install_dir_identity_, logger_))
    RemoveMadeParents(made_parents_, logger_);
}

void MiniManager::ReportCrash(const std::string& text) {
  if (qos_) qos_->ReportCrash(MakeCrashReport(text));
}
