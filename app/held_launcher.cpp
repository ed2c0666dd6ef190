#include "app/held_launcher.h"

#include <windows.h>

#include "common/logger.h"

ScopedHandle HoldLauncherUnchanged(const std::wstring& path, Logger& logger) {
  // Sharing reading alone: a writer, a rename or a delete is refused while
  // held, and the system's own open to run the file still succeeds.
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.is_valid()) {
    const DWORD error = GetLastError();
    logger.LogE(L"[HeldLauncher]open %s failed, error %d", path.c_str(), static_cast<int>(error));
    SetLastError(error);
    return ScopedHandle();
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    logger.LogE(L"[HeldLauncher]%s is no regular file, not started", path.c_str());
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return ScopedHandle();
  }
  return file;
}
