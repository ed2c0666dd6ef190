// The skin source: the instance handle, the resource folder and the optional
// archive "res.zip" from which skin, image and language files are read.
// UI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace DuiLib {

class CResourceSource {
 public:
  static void SetInstance(HINSTANCE instance);
  static HINSTANCE GetInstance();
  // The folder of the skin files; a final backslash is added when missing.
  static void SetResourcePath(const std::wstring& path);
  static const std::wstring& GetResourcePath();
  // An archive name relative to the resource path (or an absolute path).
  // From then on files come from the archive only; empty goes back to the folder.
  static bool SetResourceZip(const std::wstring& zip);
  static const std::wstring& GetResourceZip();
  // A file of the skin source, of at most kMaxSkinFileBytes. A name that
  // is a path of the disk (IsAbsolutePath) names no file of the source and
  // is refused: what a skin names is never read from elsewhere.
  static bool ReadFile(const std::wstring& name, std::string& bytes);
  // True when ReadFile takes the name from the archive, which does not
  // change while it is set: what it lacks stays missing.
  static bool ReadsFromArchive(const std::wstring& name);
  // A path holding ':' (a drive, a stream) or starting with '\' or '/' (the
  // root of a drive, a share, a device).
  static bool IsAbsolutePath(const std::wstring& path);
};

}  // namespace DuiLib
