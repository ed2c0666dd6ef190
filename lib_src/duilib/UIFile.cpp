// File reading through the Win32 API; any thread.
#include "lib_src/duilib/UIFile.h"

#include <utility>

#include "common/scoped_handle.h"

namespace DuiLib {

bool ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD maxBytes) {
  const ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  // On every false return below, `bytes` is left untouched.
  if (!file.is_valid()) return false;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) return false;
  // The 64-bit size is checked before anything is allocated.
  if (static_cast<ULONGLONG>(size.QuadPart) > maxBytes) {
    ::SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  // The content is read into a local, so `bytes` changes only on success.
  std::string content(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  // An empty file skips ReadFile and succeeds with empty bytes.
  if (!content.empty() &&
      (!::ReadFile(file.get(), &content[0], static_cast<DWORD>(content.size()), &read, nullptr) ||
       read != content.size())) {
    return false;
  }
  bytes = std::move(content);
  return true;
}

}  // namespace DuiLib
