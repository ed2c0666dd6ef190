// Folder checks, default drive and install-folder rules of the folder
// selection stage (UI thread).
#include "app/install_path.h"

#include <shlwapi.h>
#include <winioctl.h>

#include <algorithm>
#include <vector>

#include "app/held_bytes.h"
#include "app/stage_base.h"
#include "app/ui_language.h"
#include "common/path_util.h"
#include "common/scoped_handle.h"

namespace {

// The chosen folder is refused above 200 characters before anything on disk is asked. The install
// folder built from it, with names appended, may reach 260.
constexpr size_t kMaxChosenPathChars = 200;
constexpr size_t kMaxInstallDirChars = 260;

// IOCTL_STORAGE_QUERY_PROPERTY with StorageDeviceSeekPenaltyProperty; the
// records are declared here because older headers lack them.
constexpr DWORD kIoctlStorageQueryProperty = 0x2D1400;
struct SeekPenaltyQuery {
  DWORD property_id;  // 7: StorageDeviceSeekPenaltyProperty
  DWORD query_type;   // 0: PropertyStandardQuery
  BYTE additional[4];
};
struct SeekPenaltyDescriptor {
  DWORD version;
  DWORD size;
  BOOLEAN incurs_seek_penalty;
};
// These sizes are what DeviceIoControl is given, so widening or adding a field fails the build
// here.
static_assert(sizeof(SeekPenaltyQuery) == 12 && sizeof(SeekPenaltyDescriptor) == 12, "storage query records");

bool ContainsRecycleBin(const std::wstring& path) {
  // Only a to z are raised, so "$recycle.bin" in any case matches anywhere in the path, parents
  // included.
  std::wstring upper = path;
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return upper.find(L"$RECYCLE.BIN") != std::wstring::npos;
}

// What is left to fetch into the install folder of `path`: the need less
// the bytes already there.
uint64_t RemainingNeed(const std::wstring& path, uint64_t needed, const PathCheckContext& context) {
  // Without install names no install folder can be built, and the full need stands.
  if (!context.install_names) return needed;
  std::wstring installDir, unused;
  if (!MakeInstallDir(path, *context.install_names, installDir, unused)) return needed;
  const uint64_t held = CountHeldBytes(installDir, StageLog());
  // With 10 GiB needed and 4 GiB already held, 6 GiB remain. Holding more than is needed leaves 0.
  return held < needed ? needed - held : 0;
}

bool HasIllegalCharacters(const std::wstring& path) {
  if (path.find_first_of(L"<>|?*\"") != std::wstring::npos) return true;
  // The colon search starts at index 2, past the drive colon: "D:\a:b" has a colon at 4 and is
  // refused.
  return path.size() > 2 && path.find(L':', 2) != std::wstring::npos;
}

}  // namespace

UINT DriveQueries::DriveType(const std::wstring& root) { return GetDriveTypeW(root.c_str()); }

bool DriveQueries::FreeSpace(const std::wstring& root, uint64_t* available, uint64_t* total) {
  ULARGE_INTEGER availableBytes = {}, totalBytes = {};
  // An empty root fails without a system call. On failure both outputs are left untouched.
  if (root.empty() || !GetDiskFreeSpaceExW(root.c_str(), &availableBytes, &totalBytes, nullptr)) return false;
  *available = availableBytes.QuadPart;
  *total = totalBytes.QuadPart;
  return true;
}

bool DriveQueries::IsSolidState(const std::wstring& root) { return IsDriveSSD(root); }

bool DriveQueries::HasWriteAccess(const std::wstring& path) { return ::HasWriteAccess(path); }

// A single instance serves every caller that passes no drive queries of its own.
DriveQueries& SystemDriveQueries() {
  static DriveQueries queries;
  return queries;
}

bool IsDriveSSD(const std::wstring& root) {
  wchar_t volumePath[kPathUnits] = {};
  wchar_t volumeName[kPathUnits] = {};
  if (!GetVolumePathNameW(root.c_str(), volumePath, kPathUnits) ||
      !GetVolumeNameForVolumeMountPointW(volumePath, volumeName, kPathUnits)) {
    return false;
  }
  std::wstring device = volumeName;
  // A volume name with its trailing backslash opens the volume's root folder; without it, the
  // volume device the query needs.
  if (!device.empty() && device.back() == L'\\') device.pop_back();
  // Access 0 is enough for this query, so no rights on the volume are needed.
  ScopedHandle volume(CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!volume.is_valid()) return false;
  SeekPenaltyQuery query = {7, 0, {}};
  SeekPenaltyDescriptor descriptor = {};
  DWORD returned = 0;
  // A failed query counts as not solid state. Only a device reporting no seek penalty counts as
  // SSD.
  return DeviceIoControl(volume.get(), kIoctlStorageQueryProperty, &query, sizeof(query), &descriptor,
                         sizeof(descriptor), &returned, nullptr) &&
         !descriptor.incurs_seek_penalty;
}

bool HasWriteAccess(const std::wstring& path) {
  const SECURITY_INFORMATION what =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  // The first call with no buffer only learns the size. Success, or any error other than a short
  // buffer, means the descriptor cannot be read.
  if (GetFileSecurityW(path.c_str(), what, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return false;
  }
  std::vector<BYTE> descriptor(needed);
  if (!GetFileSecurityW(path.c_str(), what, descriptor.data(), needed, &needed)) return false;

  HANDLE processToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE | STANDARD_RIGHTS_READ,
                        &processToken)) {
    return false;
  }
  ScopedHandle processTokenOwner(processToken);
  HANDLE impersonation = nullptr;
  // AccessCheck takes an impersonation token, not the primary process token, hence the duplicate.
  if (!DuplicateToken(processToken, SecurityImpersonation, &impersonation)) return false;
  ScopedHandle impersonationOwner(impersonation);

  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  // GENERIC_READ | GENERIC_WRITE become the file rights they stand for, which AccessCheck compares
  // with the descriptor.
  MapGenericMask(&access, &mapping);
  PRIVILEGE_SET privileges = {};
  DWORD privilegesSize = sizeof(privileges);
  DWORD granted = 0;
  BOOL status = FALSE;
  // True only when the call succeeds and status reports both read and write granted.
  return AccessCheck(descriptor.data(), impersonation, access, &mapping, &privileges, &privilegesSize,
                     &granted, &status) &&
         status;
}

std::wstring ChooseDefaultRoot(DriveQueries& drives, uint64_t needed) {
  std::wstring ssdRoot, otherRoot;
  uint64_t ssdFree = 0, otherFree = 0;
  // C: is never a candidate here; it is only the fallback. Only fixed drives whose free space can
  // be read are kept.
  for (wchar_t letter = L'D'; letter <= L'Z'; ++letter) {
    const std::wstring root = std::wstring(1, letter) + L":\\";
    uint64_t available = 0, total = 0;
    if (drives.DriveType(root) != DRIVE_FIXED || !drives.FreeSpace(root, &available, &total)) continue;
    const bool ssd = drives.IsSolidState(root);
    std::wstring& keptRoot = ssd ? ssdRoot : otherRoot;
    uint64_t& keptFree = ssd ? ssdFree : otherFree;
    // The comparison is strict, so on equal free space the earlier letter stays.
    if (keptRoot.empty() || available > keptFree) {
      keptRoot = root;
      keptFree = available;
    }
  }
  if (!ssdRoot.empty() && ssdFree >= needed) return ssdRoot;
  if (!otherRoot.empty() && otherFree >= needed) return otherRoot;
  return L"C:\\";
}

// "C:\Games\" gives 8, the trailing separator; "C:\Games" gives 7, its last character; "C:\" gives
// 2; a path of separators only gives 0.
size_t EndSeparatorPosition(const std::wstring& path) {
  if (path.empty()) return std::wstring::npos;
  const size_t lastOther = path.find_last_not_of(L"\\/");
  if (lastOther == std::wstring::npos) return 0;
  return lastOther + 1 < path.size() ? lastOther + 1 : lastOther;
}

std::wstring DriveRootOf(const std::wstring& path) {
  const int drive = PathGetDriveNumberW(path.c_str());
  // A path with no drive letter, such as a share path, gets an empty root.
  if (drive < 0) return std::wstring();
  wchar_t root[4] = {};
  PathBuildRootW(root, drive);
  return root;
}

bool MakeInstallDir(const std::wstring& chosen, const InstallDirNames& names, std::wstring& installDir,
                    std::wstring& message) {
  const std::wstring folder = TrimEndSeparators(chosen);
  // Names are matched case-sensitively anywhere in the folder, not only as its last part.
  if (names.use_cn && folder.find(names.cn_name) == std::wstring::npos) {
    installDir = folder + L"\\" + names.cn_name;
  } else if (folder.find(names.en_name) != std::wstring::npos) {
    installDir = folder;
  } else {
    installDir = folder + L"\\" + names.en_name;
  }
  if (names.is_launcher) {
    const wchar_t* found = StrStrIW(installDir.c_str(), L"launcher");
    // StrStrIW finds the first "launcher", and the compare is 0 only when that is the tail.
    // "D:\Launcher\Game" gets "\launcher" appended; "D:\Game\LAUNCHER" is kept.
    if (!found || StrCmpIW(found, L"launcher") != 0) installDir += L"\\launcher";
  }
  if (installDir.size() > kMaxInstallDirChars) {
    message = GetLanguageText(L"TIPS_INSTALL_PATH_TOO_LONG");
    return false;
  }
  return true;
}

bool CheckPath(const std::wstring& path, uint64_t& needed, const PathCheckContext& context,
               PathCheckMessage& message, DiskUsage& disk) {
  // The drive queries given in the context take the system's place, so every disk question below
  // can be answered by them.
  DriveQueries& drives = context.drives ? *context.drives : SystemDriveQueries();
  disk = DiskUsage();
  message = PathCheckMessage();
  if (ContainsRecycleBin(path)) {
    message.text = GetLanguageText(L"TIPS_RECYCLE_PATH");
    return false;
  }
  if (path.size() > kMaxChosenPathChars) {
    message.text = GetLanguageText(L"TIPS_INVALID_PATH_TOO_LONG");
    return false;
  }
  // Index 2 must be a separator, so "C:" and "C:Games" are refused; index 1 itself is not checked.
  if (path.size() < 3 || (path[2] != L'\\' && path[2] != L'/')) {
    message.text = GetLanguageText(L"TIPS_INVALID_PATH_FORM");
    return false;
  }
  // A drive root such as "C:\" gives 2 here and is refused.
  if (EndSeparatorPosition(path) < 3) {
    message.text = GetLanguageText(L"TIPS_INVALID_PATH_ILLEGAL");
    return false;
  }
  uint64_t available = 0, total = 0;
  // A folder still to be made needs a drive that answers free space, and its name is checked for
  // characters Windows forbids.
  if (!PathFileExistsW(path.c_str())) {
    if (!drives.FreeSpace(DriveRootOf(path), &available, &total)) {
      message.text = GetLanguageText(L"TIPS_INVALID_PATH_NOT_LOCAL");
      return false;
    }
    if (HasIllegalCharacters(path)) {
      message.text = GetLanguageText(L"TIPS_INVALID_PATH_CHARACTERS");
      return false;
    }
  } else {
    // An existing path must be a folder the process can both read and write.
    if (!drives.HasWriteAccess(path) || !PathIsDirectoryW(path.c_str())) {
      message.text = GetLanguageText(L"TIPS_INVALID_PATH_NO_PERMISSION");
      return false;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      // A read-only flag on the chosen folder is cleared.
      SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
  }
  const std::wstring root = DriveRootOf(path);
  // Free space is read again here, because an existing folder skipped the read above.
  if (root.empty() || !drives.FreeSpace(root, &available, &total)) {
    message.text = GetLanguageText(L"TIPS_WRONG_PATH_INPUT");
    return false;
  }
  const uint64_t repoSize = context.repo_uncompressed_size ? context.repo_uncompressed_size() : 0;
  // The caller's `needed` is replaced by the repository size whenever that is known and nonzero.
  if (repoSize != 0) needed = repoSize;
  const uint64_t remaining = RemainingNeed(path, needed, context);
  disk.known = true;
  disk.total = total;
  disk.available = available;
  disk.needed = remaining;
  // The test is strict: 5 GiB available against 5 GiB remaining reports no space, with 0 bytes
  // short.
  if (available > remaining) {
    message.size = SizeMessage::kInstallSize;
    message.bytes = remaining;
    return true;
  }
  message.size = SizeMessage::kNoSpace;
  message.bytes = remaining - available;
  return false;
}

// 1610612736 bytes give 1.5.
double BytesToGib(uint64_t bytes) { return static_cast<double>(bytes) / 1024 / 1024 / 1024; }
