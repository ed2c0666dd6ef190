// Settings-file text on disk. Called on the UI thread; keeps no state.
#include "common/config_file.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/file_cipher_key.h"
#include "common/logger.h"
#include "common/plain_folder.h"
#include "common/scoped_handle.h"
#include "common/tea_cipher.h"
#include "common/text_convert.h"

static_assert(sizeof(kFileCipherKeyText) > kTeaKeyBytes, "the cipher key text is too short");

namespace {

// Beyond what a 32-bit process can hold in one block.
constexpr uint64_t kLargestReadable = 0x7FFFFFF0;

ConfigFileRead ReadWholeFile(const std::wstring& path, uint64_t maxBytes, std::string& out) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_valid()) return ConfigFileRead::kFailed;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) return ConfigFileRead::kFailed;
  if (static_cast<uint64_t>(size.QuadPart) > maxBytes) return ConfigFileRead::kTooLarge;
  std::string data(size_t(size.QuadPart), '\0');
  DWORD read = 0;
  if (!data.empty() &&
      (!ReadFile(file.get(), &data[0], DWORD(data.size()), &read, nullptr) || read != data.size())) {
    return ConfigFileRead::kFailed;
  }
  out.swap(data);
  return ConfigFileRead::kRead;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  if (bytes.empty()) return true;
  return WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

// The folder `name` is in, held, and the file's full path (a relative name
// counts from the current folder, as the file calls take it).
ScopedHandle HoldFolderOf(const std::wstring& name, std::wstring& path) {
  path.clear();
  const DWORD units = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (units == 0) return ScopedHandle();
  std::wstring full(units, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), units, &full[0], nullptr);
  if (length == 0 || length >= units) return ScopedHandle();
  full.resize(length);
  const size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == full.size()) {
    SetLastError(ERROR_INVALID_NAME);
    return ScopedHandle();
  }
  // A drive's root keeps its separator: "C:" alone is that drive's current folder.
  const size_t folderEnd = (slash > 0 && full[slash - 1] == L':') ? slash + 1 : slash;
  ScopedHandle folder = HoldPlainFolder(full.substr(0, folderEnd).c_str());
  if (folder.is_valid()) path = full;
  return folder;
}

// Writes a new sibling file and moves it over the target, so readers see
// either the old or the new file, never a cut one. The folder is held
// meanwhile and the sibling is made new, so nothing is written through a
// link or hard link someone put there; the move replaces a link at the
// target's name, never what it points to.
bool ReplaceFileContents(const std::wstring& name, const std::string& bytes) {
  std::wstring path;
  const ScopedHandle held = HoldFolderOf(name, path);
  if (!held.is_valid()) {
    DWORD error = GetLastError();
    LogMsg(kLogE, "ConfigFile", "cannot use the folder of %s, error %lu", WideToUtf8(name.c_str()).c_str(),
           error);
    return false;
  }
  std::wstring temp;
  {
    ScopedHandle file = CreateFileBeside(path, L".saving", GENERIC_WRITE, 0, temp);
    if (!file.is_valid()) {
      DWORD error = GetLastError();
      LogMsg(kLogE, "ConfigFile", "cannot create %s.saving, error %lu", WideToUtf8(path.c_str()).c_str(),
             error);
      return false;
    }
    if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get())) {
      DWORD error = GetLastError();
      file.reset();
      DeletePlainFile(temp.c_str());
      LogMsg(kLogE, "ConfigFile", "cannot write %s, error %lu", WideToUtf8(temp.c_str()).c_str(), error);
      return false;
    }
  }
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = GetLastError();
    DeletePlainFile(temp.c_str());
    LogMsg(kLogE, "ConfigFile", "cannot replace %s, error %lu", WideToUtf8(path.c_str()).c_str(), error);
    return false;
  }
  return true;
}

}  // namespace

const uint8_t* GetFileCipherKey() { return reinterpret_cast<const uint8_t*>(kFileCipherKeyText); }

bool ReadConfigFileText(const std::wstring& path, bool enciphered, std::string& out) {
  return ReadConfigFileTextWithin(path, enciphered, kLargestReadable, out) == ConfigFileRead::kRead;
}

ConfigFileRead ReadConfigFileTextWithin(const std::wstring& path, bool enciphered, uint64_t maxBytes,
                                        std::string& out) {
  std::string data;
  const ConfigFileRead read = ReadWholeFile(path, std::min(maxBytes, kLargestReadable), data);
  if (read != ConfigFileRead::kRead) return read;
  if (data.empty() || !enciphered) {
    out.swap(data);
    return ConfigFileRead::kRead;
  }
  std::string plain(data.size(), '\0');
  int32_t size = int32_t(plain.size());
  bool ok = TeaDecrypt(reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size()),
                       GetFileCipherKey(), reinterpret_cast<uint8_t*>(&plain[0]), &size);
  if (!ok) return ConfigFileRead::kUndecipherable;
  plain.resize(size_t(size));
  out.swap(plain);
  return ConfigFileRead::kRead;
}

bool WriteConfigFileText(const std::wstring& path, const std::string& text, bool enciphered) {
  if (!enciphered) return ReplaceFileContents(path, text);
  if (text.size() > 0x7FFFFF00) return false;
  std::string cipher(text.size() + 20, '\0');
  int32_t size = 0;
  TeaEncrypt(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), GetFileCipherKey(),
             reinterpret_cast<uint8_t*>(&cipher[0]), &size);
  cipher.resize(size_t(size));
  return ReplaceFileContents(path, cipher);
}
