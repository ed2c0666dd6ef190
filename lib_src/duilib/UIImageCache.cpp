// Reading and decoding the pictures of one window, each once; UI thread only.
#include "lib_src/duilib/UIImageCache.h"

#include <new>
#include <utility>

#include "lib_src/duilib/UIFile.h"
#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIResource.h"
#include "lib_src/duilib/UIZip.h"

namespace DuiLib {
namespace {

// Memory runs out while a picture is read or decoded: the picture counts as
// damaged, and the window goes on without it.
void LogOutOfMemory(const std::wstring& name) {
  KitLog().LogE(L"[CImageCache] out of memory while reading image %s; not shown", name.c_str());
}

// Kept for the paints to come, a failed one too; when even that memory is
// not there, the next paint tries again.
template <class Key>
Gdiplus::Bitmap* Remember(std::map<Key, ImagePtr>& images, const Key& key, const std::wstring& name,
                          ImagePtr image) {
  try {
    return images.emplace(key, std::move(image)).first->second.get();
  } catch (const std::bad_alloc&) {
    LogOutOfMemory(name);
    return nullptr;
  }
}

}  // namespace

Gdiplus::Bitmap* CImageCache::SkinImage(const std::wstring& name) {
  if (name.empty()) return nullptr;
  // Every spelling of one file of the source is one image: the archive (and
  // a folder on Windows) folds case and separators.
  std::string key;
  try {
    key = ZipArchive::NormalizeName(name);
  } catch (const std::bad_alloc&) {
    LogOutOfMemory(name);
    return nullptr;
  }
  auto it = m_skin.find(key);
  if (it != m_skin.end()) return it->second.get();
  ImagePtr image;
  try {
    std::string bytes;
    if (CResourceSource::ReadFile(name, bytes) && !bytes.empty())
      image = CRenderEngine::DecodeImage(name, bytes);
  } catch (const std::bad_alloc&) {
    LogOutOfMemory(name);
  }
  return Remember(m_skin, key, name, std::move(image));
}

Gdiplus::Bitmap* CImageCache::FileImage(const std::wstring& path) {
  if (path.empty()) return nullptr;
  auto it = m_files.find(path);
  if (it != m_files.end()) return it->second.get();
  ImagePtr image;
  try {
    std::string bytes;
    if (ReadWholeFile(path, bytes, kMaxSkinFileBytes)) {
      if (bytes.empty()) return nullptr;
      image = CRenderEngine::DecodeImage(path, bytes);
    } else if (::GetLastError() == ERROR_FILE_TOO_LARGE) {
      KitLog().LogE(L"[CImageCache] picture %s is larger than %u bytes; not read", path.c_str(),
                    static_cast<unsigned>(kMaxSkinFileBytes));
    } else {
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    LogOutOfMemory(path);
  }
  return Remember(m_files, path, path, std::move(image));
}

}  // namespace DuiLib
