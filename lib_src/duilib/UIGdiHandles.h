// Owners of the GDI objects and DCs the kit creates, on ScopedOwner.
#pragma once

#include <windows.h>

#include "common/scoped_owner.h"

namespace DuiLib {

template <class T>
struct GdiObjectTraits : NullIsInvalid<T> {
  static void Free(T object) { ::DeleteObject(object); }
};

using ScopedFont = ScopedOwner<GdiObjectTraits<HFONT>>;
using ScopedBitmap = ScopedOwner<GdiObjectTraits<HBITMAP>>;
using ScopedRegion = ScopedOwner<GdiObjectTraits<HRGN>>;

struct CreatedDcTraits : NullIsInvalid<HDC> {
  static void Free(HDC dc) { ::DeleteDC(dc); }
};

// A memory DC compatible with the given one, deleted at scope end.
class ScopedMemoryDC : public ScopedOwner<CreatedDcTraits> {
 public:
  explicit ScopedMemoryDC(HDC compatible) : ScopedOwner(::CreateCompatibleDC(compatible)) {}
};

struct ScreenDcTraits : NullIsInvalid<HDC> {
  static void Free(HDC dc) { ::ReleaseDC(nullptr, dc); }
};

// The screen's DC for the scope.
class ScopedScreenDC : public ScopedOwner<ScreenDcTraits> {
 public:
  ScopedScreenDC() : ScopedOwner(::GetDC(nullptr)) {}
};

// Selects an object into a DC for the scope and puts the old one back.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(object ? ::SelectObject(dc, object) : nullptr) {}
  ~ScopedSelect() {
    if (m_old) ::SelectObject(m_dc, m_old);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

// A 32-bit top-down DIB section: GDI+ blends need 32 bits, and its pixels
// can be read or encoded directly.
inline ScopedBitmap CreateDib32(HDC dc, int width, int height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return ScopedBitmap(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0));
}

}  // namespace DuiLib
