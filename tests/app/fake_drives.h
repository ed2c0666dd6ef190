// Drive queries answered from a table, for the folder checks.
#pragma once

#include <map>
#include <set>
#include <string>

#include "app/install_path.h"

// By default a drive is fixed, has no space and is not solid state.
struct FakeDrive {
  UINT type = DRIVE_FIXED;
  uint64_t available = 0;
  uint64_t total = 0;
  bool ssd = false;
};

class FakeDrives : public DriveQueries {
 public:
  std::map<std::wstring, FakeDrive> drives;  // by root, "D:\"
  std::set<std::wstring> no_write_access;    // paths refused by the access check

  UINT DriveType(const std::wstring& root) override {
    // Roots are matched by exact string; a root missing from the table reads as DRIVE_NO_ROOT_DIR.
    auto it = drives.find(root);
    return it == drives.end() ? DRIVE_NO_ROOT_DIR : it->second.type;
  }
  bool FreeSpace(const std::wstring& root, uint64_t* available, uint64_t* total) override {
    auto it = drives.find(root);
    // For an unknown root, both outputs are left unwritten.
    if (it == drives.end()) return false;
    *available = it->second.available;
    *total = it->second.total;
    return true;
  }
  bool IsSolidState(const std::wstring& root) override {
    auto it = drives.find(root);
    return it != drives.end() && it->second.ssd;
  }
  // Write access is granted to every path except those listed, matched by exact string.
  bool HasWriteAccess(const std::wstring& path) override { return no_write_access.count(path) == 0; }
};
