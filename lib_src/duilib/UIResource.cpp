// Skin source state of the process and file reading from folder or archive.
#include "lib_src/duilib/UIResource.h"

#include <memory>

#include "lib_src/duilib/UIFile.h"
#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIZip.h"

namespace DuiLib {
namespace {

// Process-wide record of the skin source: the instance handle, the folder (kept with a final
// separator), the archive name as given, and the archive opened from it. A non-empty zipName is
// what switches every relative read to the archive.
struct SourceState {
  HINSTANCE instance = nullptr;
  std::wstring path;
  std::wstring zipName;
  std::unique_ptr<ZipArchive> zip;
};

// A function-local static is built on its first call, so these functions work in any order, even
// before any setter has run.
SourceState& State() {
  static SourceState state;
  return state;
}

}  // namespace

void CResourceSource::SetInstance(HINSTANCE instance) { State().instance = instance; }

HINSTANCE CResourceSource::GetInstance() { return State().instance; }

void CResourceSource::SetResourcePath(const std::wstring& path) {
  std::wstring folder = path;
  // For example, "skin" becomes "skin\\", while "skin/" stays as it is. An empty path stays empty,
  // so names are then joined to nothing and used as given.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  State().path = folder;
}

const std::wstring& CResourceSource::GetResourcePath() { return State().path; }

bool CResourceSource::IsAbsolutePath(const std::wstring& path) {
  // For example, "C:\\a.xml", "\\\\host\\x" and "/x" are absolute, and so is "a:b" (a stream).
  // "img\\a.png" is not.
  return path.find(L':') != std::wstring::npos || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

bool CResourceSource::SetResourceZip(const std::wstring& zip) {
  SourceState& state = State();
  state.zipName = zip;
  // The old archive is dropped before anything else, so an empty name or a failed open never
  // leaves an earlier archive in use.
  state.zip.reset();
  if (zip.empty()) return true;
  auto archive = std::make_unique<ZipArchive>();
  // With a path of "D:\\app\\skin\\", the name "res.zip" opens "D:\\app\\skin\\res.zip".
  const std::wstring full = IsAbsolutePath(zip) ? zip : state.path + zip;
  const bool ok = archive->OpenFile(full);
  // A broken archive stays set, so reads fail rather than fall back silently.
  state.zip = std::move(archive);
  return ok;
}

const std::wstring& CResourceSource::GetResourceZip() { return State().zipName; }

bool CResourceSource::ReadsFromArchive(const std::wstring& name) {
  // Only the name is checked: relative names go to the archive even when it failed to open.
  return !State().zipName.empty() && !IsAbsolutePath(name);
}

bool CResourceSource::ReadFile(const std::wstring& name, std::string& bytes) {
  SourceState& state = State();
  // Absolute names are refused before either branch, so they never reach the archive or the disk.
  if (IsAbsolutePath(name)) {
    KitLog().LogE(L"[CResourceSource] %s is no file of the skin source; not read", name.c_str());
    return false;
  }
  bool ok = false;
  if (!state.zipName.empty()) {
    // With an archive name set, the folder is never consulted. A missing entry, or an archive that
    // did not open, makes the read fail.
    ok = state.zip && state.zip->Read(name, bytes);
  } else {
    ok = ReadWholeFile(state.path + name, bytes, kMaxSkinFileBytes);
    // The size failure is told apart by the last error that ReadWholeFile leaves. It is read at
    // once, before logging can make any other system call.
    if (!ok && ::GetLastError() == ERROR_FILE_TOO_LARGE) {
      KitLog().LogE(L"[CResourceSource] %s is larger than %u bytes; not read", name.c_str(),
                    static_cast<unsigned>(kMaxSkinFileBytes));
      return false;
    }
  }
  // Every other failure, from the archive or the folder, gets the same message.
  if (!ok) KitLog().LogE(L"[CResourceSource] cannot read skin file %s", name.c_str());
  return ok;
}

}  // namespace DuiLib
