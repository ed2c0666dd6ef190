// File reading through the Win32 API; any thread.
#include "lib_src/duilib/UIFile.h"

#include <windows.h>

#include "common/scoped_handle.h"

namespace DuiLib {

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  const ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_valid()) return false;
  const DWORD size = ::GetFileSize(file.get(), nullptr);
  std::string content;
  bool ok = size != INVALID_FILE_SIZE;
  if (ok && size > 0) {
    content.resize(size);
    DWORD read = 0;
    ok = ::ReadFile(file.get(), &content[0], size, &read, nullptr) && read == size;
  }
  if (ok) bytes = std::move(content);
  return ok;
}

}  // namespace DuiLib
