// The folder selection stage (UI thread).
#include "app/stage_select_dir.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <memory>
#include <vector>

#include "app/exit_codes.h"
#include "app/folder_grant.h"
#include "app/folder_identity.h"
#include "app/main_view.h"
#include "app/mini_manager.h"
#include "app/ui_language.h"
#include "bus/comm_center.h"
#include "bus/repo_messages.h"
#include "common/cmdline.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/registry_text.h"

namespace {

Logger& Log() { return StageLog(); }

constexpr wchar_t kDefaultSelectPath[] = L"C:\\Program Files (x86)";
constexpr uint32_t kDefaultMinNeedKib = 2097152;

// One folder dialog at a time, whichever stage object opened it.
bool g_folderDialogOpen = false;

bool IsDriveOrRoot(const wchar_t* path) {
  return PathIsRootW(path) || (path[0] && path[1] == L':' && !path[2]);
}

// The folders above `folder` that do not exist, nearest first; a drive
// root is never among them.
std::vector<std::wstring> MissingParents(const std::wstring& folder) {
  std::vector<std::wstring> missing;
  std::wstring current = folder;
  wchar_t parent[kPathUnits] = {};
  while (GetParentDir(current.c_str(), parent) && !IsDriveOrRoot(parent) && !PathExists(parent)) {
    missing.push_back(parent);
    current = parent;
  }
  return missing;
}

// Which of `missing` this run made: the ones that are there now, from the
// nearest up to the first that is not.
std::vector<MadeFolder> MadeOf(const std::vector<std::wstring>& missing) {
  std::vector<MadeFolder> made;
  for (const std::wstring& path : missing) {
    MadeFolder folder{path, ReadFolderIdentity(path)};
    if (!folder.identity.known) break;
    made.push_back(folder);
  }
  return made;
}

uint64_t RepoUncompressedSize() {
  auto query = std::make_shared<i_service_get_repo_info>();
  invoke_service(query);
  return query->repo_info.total_uncompress_size;
}

}  // namespace

StageSelectDir::StageSelectDir(MiniManager* manager)
    : StageBase(manager, STAGE_SELECT_DIR), CConfig(L"Quillrun.xml") {}

StageSelectDir::~StageSelectDir() = default;

bool StageSelectDir::UnInit() { return true; }

bool StageSelectDir::Init() {
  if (m_manager) m_mainWindow = m_manager->main_window();
  const std::wstring cmd = GetCmdLineInstallDir();
  const std::wstring last = GetLastPath();
  if (!cmd.empty() || !m_hasLastFolder) {
    m_chosenDir = cmd;
    Log().LogT(L"[StageSelectDir::init()]got select path from cmd[dir %s]", m_chosenDir.c_str());
  } else {
    m_chosenDir = last;
    Log().LogT(L"[StageSelectDir::init()]use last select download path[dir %s]", m_chosenDir.c_str());
  }
  m_productName = GetString(L"Quillrun\\Product\\ProductName", L"");
  m_isLauncher = GetInt(L"Quillrun\\GameParam\\IsLauncher", 0) != 0;
  m_enName = GetString(L"Quillrun\\GameParam\\EnName", m_productName);
  if (m_enName.empty()) m_enName = m_productName;
  m_cnName = GetString(L"Quillrun\\GameParam\\CnName", m_productName);
  if (m_cnName.empty()) m_cnName = m_productName;
  const uint32_t neededKib = static_cast<uint32_t>(
      GetInt(L"Quillrun\\GameParam\\MinNeedSize", static_cast<int32_t>(kDefaultMinNeedKib)));
  m_neededSize = static_cast<uint64_t>(neededKib) * 1024;
  m_useCnInstallDir = GetInt(L"Quillrun\\UISetting\\UseCnInstallDir", 0) != 0;
  return true;
}

std::wstring StageSelectDir::GetLastPath() {
  const std::wstring icon = ReadHkcuString(kUninstallKey, L"DisplayIcon");
  if (!icon.empty() && PathFileExistsW(icon.c_str())) {
    m_hasLastFolder = true;
    const size_t slash = icon.rfind(L'\\');
    return slash == std::wstring::npos ? icon : icon.substr(0, slash);
  }
  if (!m_manager) return std::wstring();
  CConfig& local = m_manager->local_config();
  m_hasLastFolder = local.GetInt(L"Quillrun\\DLRecord\\HasDownLoad", 0) != 0;
  const std::wstring folder = local.GetString(L"Quillrun\\DLRecord\\SelectPath", kDefaultSelectPath);
  return m_hasLastFolder ? folder : std::wstring();
}

InstallDirNames StageSelectDir::Names() const {
  InstallDirNames names;
  names.en_name = m_enName;
  names.cn_name = m_cnName;
  names.use_cn = m_useCnInstallDir;
  names.is_launcher = m_isLauncher;
  return names;
}

void StageSelectDir::ChooseDefaultDir() {
  DriveQueries& drives = m_drives ? *m_drives : SystemDriveQueries();
  m_chosenDir = ChooseDefaultRoot(drives, m_neededSize) + Names().sub_folder();
}

bool StageSelectDir::CheckPath(const std::wstring& path) {
  PathCheckContext context;
  context.drives = m_drives;
  context.repo_uncompressed_size = &RepoUncompressedSize;
  context.install_names = Names();
  DiskUsage disk;
  PathCheckMessage found;
  const bool ok = ::CheckPath(path, m_neededSize, context, found, disk);
  m_message = found.size != SizeMessage::kNone && m_mainWindow
                  ? m_mainWindow->SizeMessageText(found.size, found.bytes)
                  : found.text;
  if (disk.known && m_mainWindow) {
    m_mainWindow->UpdateDiskUsage(BytesToGib(disk.total), BytesToGib(disk.available),
                                  BytesToGib(disk.needed));
  }
  return ok;
}

bool StageSelectDir::MakeInstallDir() {
  m_chosenDir = TrimEndSeparators(m_chosenDir);
  if (!::MakeInstallDir(m_chosenDir, Names(), m_installDir, m_message)) return false;
  if (m_mainWindow) m_mainWindow->SetInstallPathText(m_installDir);
  return true;
}

void StageSelectDir::run() {
  SetCurrent();
  if (!m_hasLastFolder && m_chosenDir.empty()) ChooseDefaultDir();
  m_message = GetLanguageText(L"TIPS_ERROR_UNKNOW");
  MakeInstallDir();
  if (!CheckPath(m_chosenDir)) {
    UpdatePathState(false);
    return;
  }
  if (!m_mainWindow) {
    Log().LogE(L"[StageSelectDir::run()][no manager messagebox]");
    if (m_manager) m_manager->Quit();
    return;
  }
  ShowCheckResult(MakeInstallDir());
  Log().LogT(L"[StageSelectDir::run()][select dir wait start][dir %s]", m_installDir.c_str());
}

bool StageSelectDir::RecheckPath() {
  m_message = GetLanguageText(L"TIPS_ERROR_UNKNOW");
  const bool ok = CheckPath(m_chosenDir) && MakeInstallDir();
  // A folder that became good after the version reply is usable at once,
  // and one that became bad is refused before a click: either way the
  // window shows what this check found.
  ShowCheckResult(ok);
  if (ok) {
    m_message = L"current path available!";
    return true;
  }
  // The window shows the reason; the log keeps it for a run without one.
  Log().LogE(L"[StageSelectDir::RecheckPath()][folder unusable][dir %s][%s]", m_chosenDir.c_str(),
             m_message.c_str());
  return false;
}

void StageSelectDir::UpdatePathState(bool validate) {
  if (!m_mainWindow) return;
  ShowCheckResult(validate && CheckPath(m_chosenDir) && MakeInstallDir());
}

void StageSelectDir::ShowCheckResult(bool ok) {
  if (!m_mainWindow) return;
  // An earlier refusal's reason goes once a folder is usable.
  m_mainWindow->ShowErrorInfo(!ok, m_message);
  m_mainWindow->EnableInstallButton(ok);
  m_mainWindow->ShowDiskState(ok);
  if (ok) return;  // MakeInstallDir showed the install folder
  // The path box names the folder the game would go in, whichever check
  // refused it, so it never changes between a refusal and the next click.
  const std::wstring reason = m_message;
  if (!MakeInstallDir()) m_mainWindow->SetInstallPathText(m_chosenDir);
  m_message = reason;
}

void StageSelectDir::BrowseForFolder(HWND owner) {
  if (g_folderDialogOpen) return;
  g_folderDialogOpen = true;
  std::wstring text = m_chosenDir;
  LPITEMIDLIST drivesFolder = nullptr;
  if (SUCCEEDED(SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, &drivesFolder))) {
    wchar_t displayName[kPathUnits] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.pidlRoot = drivesFolder;
    info.pszDisplayName = displayName;
    const std::wstring title = GetLanguageText(L"TXT_SELECT_PATH_TITLE");
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    EnableWindow(owner, FALSE);
    LPITEMIDLIST picked = SHBrowseForFolderW(&info);
    if (picked) {
      wchar_t path[kPathUnits] = {};
      if (SHGetPathFromIDListW(picked, path)) text = path;
      CoTaskMemFree(picked);
    }
    CoTaskMemFree(drivesFolder);
  }
  AcceptPickedFolder(text);
  EnableWindow(owner, TRUE);
  SetForegroundWindow(owner);
  g_folderDialogOpen = false;
}

void StageSelectDir::AcceptPickedFolder(std::wstring text) {
  m_message = GetLanguageText(L"TIPS_ERROR_UNKNOW");
  const size_t end = EndSeparatorPosition(text);
  if (text.empty() || end < 3) {
    if (text.empty() || text.back() != L'\\') text += L'\\';
    text += Names().sub_folder();
  }
  if (text.empty() || !m_mainWindow) return;
  const bool checked = CheckPath(text);
  m_chosenDir = text;
  ShowCheckResult(checked && MakeInstallDir());
}

void StageSelectDir::DoSureDir() {
  m_message = L"no Error";
  bool exists = PathExists(m_installDir.c_str());
  bool created = false;
  // Until the launcher's install step has started only an administrator may
  // change what the elevated run will start from here; then the player gets
  // modify (the launcher updates the game later). A folder the player
  // already had keeps the rights the player gave it; one an earlier run made
  // and left protected is the program's own, as one made now.
  bool isProtected = false;
  std::vector<MadeFolder> madeParents;
  if (!exists && !m_installDir.empty()) {
    const std::wstring folder = TrimEndSeparators(m_installDir);
    const std::vector<std::wstring> missing = MissingParents(folder);
    CreateParentDirectories(folder.c_str());
    created = MakeProtectedFolder(folder, Log(), isProtected);
    exists = PathExists(m_installDir.c_str());
    if (created) madeParents = MadeOf(missing);
  } else if (exists) {
    isProtected = IsProgramsProtectedFolder(m_installDir, Log());
    if (isProtected)
      Log().LogT(L"[StageSelectDir::DoSureDir()][left protected by an earlier run][%s]",
                 m_installDir.c_str());
  }
  // Only a folder this run made may be removed when the download is
  // cancelled, with the empty ones it made above it; one the player picked
  // with files in it never is.
  if (m_manager) {
    m_manager->RecordInstallDir(m_installDir, created, madeParents);
    m_manager->RecordInstallDirProtected(isProtected);
  }
  if (!m_installDir.empty() && exists) {
    if (m_manager && m_manager->GetWnd()) {
      Log().LogT(L"[StageSelectDir::DoSureDir()][%s]", m_installDir.c_str());
      if (!m_manager->local_config().SetDownloadRecord(m_chosenDir)) {
        Log().LogE(L"[StageSelectDir::DoSureDir()][download record not saved][dir %s]", m_chosenDir.c_str());
      }
      PostToManager(WM_STAGE_SUCCEEDED, 0, 0);
      return;
    }
    Log().LogE(L"[StageSelectDir::run()][no manager]");
  } else {
    Log().LogE(L"[StageSelectDir::DoSureDir()][select dir but error][dir %s][errormsg %s][bExist %d]",
               m_installDir.c_str(), m_message.c_str(), exists ? 1 : 0);
  }
  // The run ends without an install folder: that is a failure, not success.
  if (m_manager) {
    m_manager->SetExitCode(kExitInstallDirUnusable);
    m_manager->Quit();
  }
}
