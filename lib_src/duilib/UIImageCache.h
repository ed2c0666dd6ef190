// The pictures one window draws, each read and decoded once: the skin's,
// from the skin source, and those the program names by path on disk
// (downloaded pictures). UI thread only.
#pragma once

#include <map>
#include <string>

#include "lib_src/duilib/UIRender.h"

namespace DuiLib {

class CImageCache {
 public:
  // An image file of the skin source, once for all spellings of its name
  // that the source takes for one file (case, '\\' or '/'). Null when the
  // source lacks or refuses it, or it is no image it can decode: remembered,
  // so the paints that ask again neither read nor log it again.
  Gdiplus::Bitmap* SkinImage(const std::wstring& name);
  // A picture file on disk of at most kMaxSkinFileBytes. Null, remembered,
  // when it is larger or no image it can decode; null, looked for again at
  // the next call, when it is missing or empty: it may still be on its way.
  Gdiplus::Bitmap* FileImage(const std::wstring& path);

 private:
  std::map<std::string, ImagePtr> m_skin;    // by folded name; a null entry: refused or not decoded
  std::map<std::wstring, ImagePtr> m_files;  // likewise
};

}  // namespace DuiLib
