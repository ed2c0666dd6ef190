// Images over DIB sections: which DIB lies under which bitmap.
#include "lib_src/duilib/UIImagePixels.h"

#include <objidl.h>
#include <gdiplus.h>

#include <map>
#include <memory>

#include "common/critical_section.h"
#include "common/never_destroyed.h"
#include "lib_src/duilib/UIGdiHandles.h"

namespace DuiLib {
namespace {

// Maps each bitmap NewImageOnDib made to its DIB section. The lock guards the map because images
// may be made on any thread.
struct DibTable {
  critical_section lock;
  std::map<const Gdiplus::Bitmap*, HBITMAP> dibs;
};

DibTable& Dibs() {
  static NeverDestroyed<DibTable> table;
  return table.get();
}

}  // namespace

ImagePtr NewImageOnDib(UINT width, UINT height) {
  if (width == 0 || height == 0) return nullptr;
  void* bits = nullptr;
  // The height is passed positive; CreateDib32 negates it to make the DIB top-down.
  ScopedBitmap dib = CreateDib32(nullptr, static_cast<int>(width), static_cast<int>(height), &bits);
  // Both the handle and its pixel pointer are needed, since the bitmap below draws on those
  // pixels.
  if (!dib.is_valid() || !bits) return nullptr;
  // Declared after the DIB: on failure it goes first, its pixels after it.
  std::unique_ptr<Gdiplus::Bitmap> image(
      new Gdiplus::Bitmap(static_cast<INT>(width), static_cast<INT>(height), static_cast<INT>(width * 4),
                          PixelFormat32bppPARGB, static_cast<BYTE*>(bits)));
  if (image->GetLastStatus() != Gdiplus::Ok) return nullptr;
  DibTable& table = Dibs();
  scoped_lock guard(table.lock);
  // Take moves the handle out of the ScopedBitmap, so the table owns it until TakeDibOfImage hands
  // it on.
  table.dibs[image.get()] = dib.Take();
  // Released only after the table holds the entry, so a bitmap never escapes without its DIB
  // recorded.
  return ImagePtr(image.release());
}

HBITMAP DibOfImage(const Gdiplus::Bitmap* image) {
  DibTable& table = Dibs();
  scoped_lock guard(table.lock);
  // The lookup is by pointer, so any bitmap not made by NewImageOnDib gives null.
  const auto it = table.dibs.find(image);
  return it == table.dibs.end() ? nullptr : it->second;
}

HBITMAP TakeDibOfImage(const Gdiplus::Bitmap* image) {
  DibTable& table = Dibs();
  scoped_lock guard(table.lock);
  const auto it = table.dibs.find(image);
  if (it == table.dibs.end()) return nullptr;
  const HBITMAP dib = it->second;
  // Erased, so later DibOfImage calls give null for this image and the caller alone deletes the
  // DIB.
  table.dibs.erase(it);
  return dib;
}

}  // namespace DuiLib
