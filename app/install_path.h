// The install folder's checks and defaults for the folder selection stage:
// the default drive, the seven checks of a chosen path, and the final
// install folder with its product and launcher sub-folders. UI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/main_view.h"

// The installed launcher's uninstall entry (current user): its icon gives
// the last install folder, its version the already-installed prompt.
constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qek_launcher";

// The drive and access queries, replaceable by tests (under Wine every
// drive letter may map to the same Linux folder).
class DriveQueries {
 public:
  virtual ~DriveQueries() = default;
  virtual UINT DriveType(const std::wstring& root);
  // Free bytes available to the caller and total bytes; false when the
  // drive cannot be asked.
  virtual bool FreeSpace(const std::wstring& root, uint64_t* available, uint64_t* total);
  virtual bool IsSolidState(const std::wstring& root);
  virtual bool HasWriteAccess(const std::wstring& path);
};

DriveQueries& SystemDriveQueries();

// Whether the volume of `root` has no seek penalty.
bool IsDriveSSD(const std::wstring& root);
// Whether the process token may read and write the file or folder.
bool HasWriteAccess(const std::wstring& path);

// The fixed drive from D: to Z: with the most free space, a solid-state one
// first, that holds at least `needed` bytes; else "C:\".
std::wstring ChooseDefaultRoot(DriveQueries& drives, uint64_t needed);

// Position of the first of the separators that end the path, or of its
// last character when it ends in none; npos for an empty path.
size_t EndSeparatorPosition(const std::wstring& path);
// "X:\" for a path starting with a drive letter, else empty.
std::wstring DriveRootOf(const std::wstring& path);

struct InstallDirNames {
  std::wstring en_name;
  std::wstring cn_name;
  bool use_cn = false;
  bool is_launcher = false;
  const std::wstring& sub_folder() const { return use_cn ? cn_name : en_name; }
};

// The install folder for a chosen folder. False, with `message`, when it
// would exceed 260 characters.
bool MakeInstallDir(const std::wstring& chosen, const InstallDirNames& names, std::wstring& installDir,
                    std::wstring& message);

// The disk figures a successful free-space query gives.
struct DiskUsage {
  bool known = false;
  uint64_t total = 0;
  uint64_t available = 0;
  uint64_t needed = 0;
};

// Bytes as GiB for the disk panel.
double BytesToGib(uint64_t bytes);

struct PathCheckContext {
  DriveQueries* drives = nullptr;
  // The repository's uncompressed size, 0 while unknown.
  std::function<uint64_t()> repo_uncompressed_size;
  // The sub-folder names that make the install folder of a checked path:
  // when given and that folder exists, what it already holds (an earlier,
  // interrupted download) is room no longer needed.
  std::optional<InstallDirNames> install_names;
};

// What the folder check says: a text, or a finding that names a size (then
// the text is empty and the window words it with the byte count).
struct PathCheckMessage {
  std::wstring text;
  SizeMessage size = SizeMessage::kNone;
  uint64_t bytes = 0;
};

// The seven checks in order; the first failure ends with false and its
// reason in `message`. `needed` is replaced by the repository's size once
// that is known; `disk` receives the drive's figures when they were read,
// its `needed` less what the install folder already holds (never below 0).
bool CheckPath(const std::wstring& path, uint64_t& needed, const PathCheckContext& context,
               PathCheckMessage& message, DiskUsage& disk);
