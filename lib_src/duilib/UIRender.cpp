// GDI+ image loading and drawing, GDI text. Min/max macros stay defined for
// the GDI+ headers.
#include "lib_src/duilib/UIRender.h"

#include <objidl.h>
#include <gdiplus.h>

#include <map>

#include "common/com_owners.h"
#include "common/never_destroyed.h"
#include "lib_src/duilib/UIGdiHandles.h"
#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIPngDecode.h"
#include "lib_src/duilib/UIResource.h"

namespace DuiLib {
namespace {

Gdiplus::Rect ToGdiplus(const RECT& rc) {
  return Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

// A stream over a copy of the bytes; released with the last reference.
IStream* StreamOnBytes(const std::string& bytes) {
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return nullptr;
  void* target = ::GlobalLock(memory);
  if (!target) {
    ::GlobalFree(memory);
    return nullptr;
  }
  memcpy(target, bytes.data(), bytes.size());
  ::GlobalUnlock(memory);
  IStream* stream = nullptr;
  if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    ::GlobalFree(memory);
    return nullptr;
  }
  return stream;
}

// Only counted: read by the start-up trace from its own thread.
volatile LONG g_decodedImageBytes = 0;

LONG DecodedBytes(Gdiplus::Bitmap* bitmap) {
  return static_cast<LONG>(bitmap->GetWidth() * bitmap->GetHeight() * 4);
}

// One copy of a stretched image at the size it was last drawn: it is
// resampled once, not at every paint. Keyed by the image it was made of;
// never freed, so no bitmap outlives GDI+ at exit. UI thread only.
struct ScaledCopy {
  SIZE size;
  ImagePtr image;
};

std::map<Gdiplus::Bitmap*, ScaledCopy>& ScaledCopies() {
  static NeverDestroyed<std::map<Gdiplus::Bitmap*, ScaledCopy>> copies;
  return copies.get();
}

void DropScaledCopy(Gdiplus::Bitmap* source) {
  auto& copies = ScaledCopies();
  auto it = copies.find(source);
  if (it == copies.end()) return;
  ImagePtr doomed = std::move(it->second.image);
  copies.erase(it);
}

void DrawStretched(Gdiplus::Graphics& g, Gdiplus::Bitmap* image, const Gdiplus::Rect& dest) {
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  // Mirrored edges keep a stretched image from fading out at its borders.
  Gdiplus::ImageAttributes edges;
  edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  g.DrawImage(image, dest, 0, 0, image->GetWidth(), image->GetHeight(), Gdiplus::UnitPixel, &edges);
}

// The image at width x height: itself at its own size, else its scaled
// copy (made when the size changed); null when no copy can be made.
Gdiplus::Bitmap* AtSize(Gdiplus::Bitmap* image, INT width, INT height) {
  if (static_cast<INT>(image->GetWidth()) == width && static_cast<INT>(image->GetHeight()) == height) {
    return image;
  }
  ScaledCopy& copy = ScaledCopies()[image];
  if (copy.image && copy.size.cx == width && copy.size.cy == height) return copy.image.get();
  copy.image.reset();
  ImagePtr scaled(new Gdiplus::Bitmap(width, height, PixelFormat32bppPARGB));
  ::InterlockedExchangeAdd(&g_decodedImageBytes, DecodedBytes(scaled.get()));
  if (scaled->GetLastStatus() != Gdiplus::Ok) return nullptr;
  {
    Gdiplus::Graphics g(scaled.get());
    DrawStretched(g, image, Gdiplus::Rect(0, 0, width, height));
  }
  copy.size = SIZE{width, height};
  copy.image = std::move(scaled);
  return copy.image.get();
}

// An image at its own size needs no resampling: its premultiplied pixels
// are blended by GDI, many times faster than a GDI+ draw.
bool BlendAtOwnSize(HDC dc, Gdiplus::Bitmap* image, const RECT& dest) {
  const INT width = static_cast<INT>(image->GetWidth());
  const INT height = static_cast<INT>(image->GetHeight());
  void* bits = nullptr;
  ScopedBitmap dib = CreateDib32(dc, width, height, &bits);
  if (!dib || !bits) return false;
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData pixels = {};
  pixels.Width = static_cast<UINT>(width);
  pixels.Height = static_cast<UINT>(height);
  pixels.Stride = width * 4;
  pixels.PixelFormat = PixelFormat32bppPARGB;
  pixels.Scan0 = bits;
  // Read straight into the DIB section's pixels.
  if (image->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                      PixelFormat32bppPARGB, &pixels) != Gdiplus::Ok) {
    return false;
  }
  image->UnlockBits(&pixels);
  ScopedMemoryDC memory(dc);
  if (!memory.Get()) return false;
  ScopedSelect select(memory.Get(), dib.Get());
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return ::AlphaBlend(dc, dest.left, dest.top, width, height, memory.Get(), 0, 0, width, height, blend) !=
         FALSE;
}

// A bitmap holding the decoded pixels; null when GDI+ cannot make one.
ImagePtr BitmapOf(const PargbPicture& picture) {
  const INT width = static_cast<INT>(picture.width);
  const INT height = static_cast<INT>(picture.height);
  ImagePtr image(new Gdiplus::Bitmap(width, height, PixelFormat32bppPARGB));
  ::InterlockedExchangeAdd(&g_decodedImageBytes, DecodedBytes(image.get()));
  if (image->GetLastStatus() != Gdiplus::Ok) return nullptr;
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData pixels = {};
  pixels.Width = picture.width;
  pixels.Height = picture.height;
  pixels.Stride = width * 4;
  pixels.PixelFormat = PixelFormat32bppPARGB;
  pixels.Scan0 = const_cast<uint32_t*>(picture.pixels.data());
  // Written straight from the decoded pixels.
  if (image->LockBits(&all, Gdiplus::ImageLockModeWrite | Gdiplus::ImageLockModeUserInputBuf,
                      PixelFormat32bppPARGB, &pixels) != Gdiplus::Ok) {
    return nullptr;
  }
  image->UnlockBits(&pixels);
  return image;
}

}  // namespace

CGdiplusSession::CGdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok) m_token = 0;
}

CGdiplusSession::~CGdiplusSession() {
  if (m_token) Gdiplus::GdiplusShutdown(m_token);
}

void BitmapDeleter::operator()(Gdiplus::Bitmap* bitmap) const {
  if (!bitmap) return;
  DropScaledCopy(bitmap);
  ::InterlockedExchangeAdd(&g_decodedImageBytes, -DecodedBytes(bitmap));
  delete bitmap;
}

uint64_t CRenderEngine::DecodedImageBytes() {
  return static_cast<uint64_t>(::InterlockedCompareExchange(&g_decodedImageBytes, 0, 0));
}

ImagePtr CRenderEngine::LoadImage(const std::wstring& name) {
  std::string bytes;
  if (name.empty() || !CResourceSource::ReadFile(name, bytes) || bytes.empty()) return nullptr;
  PargbPicture picture;
  if (DecodeSimplePng(bytes, picture)) {
    ImagePtr image = BitmapOf(picture);
    if (image) return image;
  }
  const ComPtr<IStream> stream(StreamOnBytes(bytes));
  if (!stream.get()) return nullptr;
  ImagePtr copy;
  {
    // GDI+ reads a stream-backed bitmap lazily, so draw it into a bitmap of
    // its own before the stream goes away.
    Gdiplus::Bitmap decoded(stream.get());
    if (decoded.GetLastStatus() == Gdiplus::Ok) {
      const UINT width = decoded.GetWidth();
      const UINT height = decoded.GetHeight();
      copy.reset(new Gdiplus::Bitmap(width, height, PixelFormat32bppPARGB));
      ::InterlockedExchangeAdd(&g_decodedImageBytes, DecodedBytes(copy.get()));
      Gdiplus::Graphics g(copy.get());
      g.DrawImage(&decoded, 0, 0, width, height);
    }
  }
  if (!copy || copy->GetLastStatus() != Gdiplus::Ok) {
    KitLog().LogE(L"[CRenderEngine] cannot decode image %s", name.c_str());
    return nullptr;
  }
  return copy;
}

SIZE CRenderEngine::GetImageSize(Gdiplus::Bitmap* image) {
  if (!image) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
}

void CRenderEngine::FillColor(HDC dc, const RECT& rc, DWORD argb) {
  if ((argb >> 24) == 0 || ::IsRectEmpty(&rc)) return;
  if ((argb >> 24) == 0xFF) {
    // Nothing to blend: a GDI fill, many times cheaper than a GDI+ drawing.
    const COLORREF old = ::SetBkColor(dc, ToColorRef(argb));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    ::SetBkColor(dc, old);
    return;
  }
  Gdiplus::Graphics g(dc);
  Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
  g.FillRectangle(&brush, ToGdiplus(rc));
}

void CRenderEngine::DrawImage(HDC dc, Gdiplus::Bitmap* image, const RECT& dest) {
  if (!image || ::IsRectEmpty(&dest)) return;
  Gdiplus::Bitmap* shown = AtSize(image, dest.right - dest.left, dest.bottom - dest.top);
  if (shown && BlendAtOwnSize(dc, shown, dest)) return;
  Gdiplus::Graphics g(dc);
  DrawStretched(g, image, ToGdiplus(dest));
}

void CRenderEngine::DrawImagePart(HDC dc, Gdiplus::Bitmap* image, const RECT& dest, const RECT& full) {
  if (!image || ::IsRectEmpty(&dest) || ::IsRectEmpty(&full)) return;
  Gdiplus::Graphics g(dc);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  const Gdiplus::Rect destRect = ToGdiplus(dest);
  const Gdiplus::REAL srcWidth =
      static_cast<Gdiplus::REAL>(image->GetWidth()) * (dest.right - dest.left) / (full.right - full.left);
  Gdiplus::ImageAttributes edges;
  edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  g.DrawImage(image, destRect, 0.0f, 0.0f, srcWidth, static_cast<Gdiplus::REAL>(image->GetHeight()),
              Gdiplus::UnitPixel, &edges);
}

void CRenderEngine::DrawImageEllipse(HDC dc, Gdiplus::Bitmap* image, const RECT& dest) {
  if (!image || ::IsRectEmpty(&dest)) return;
  Gdiplus::Graphics g(dc);
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  Gdiplus::TextureBrush brush(image);
  const Gdiplus::Rect rect = ToGdiplus(dest);
  brush.TranslateTransform(static_cast<Gdiplus::REAL>(rect.X), static_cast<Gdiplus::REAL>(rect.Y));
  brush.ScaleTransform(static_cast<Gdiplus::REAL>(rect.Width) / image->GetWidth(),
                       static_cast<Gdiplus::REAL>(rect.Height) / image->GetHeight());
  g.FillEllipse(&brush, rect);
}

void CRenderEngine::DrawText(HDC dc, const RECT& rc, const std::wstring& text, DWORD argb, HFONT font,
                             UINT format) {
  if (text.empty() || ::IsRectEmpty(&rc)) return;
  ScopedSelect select(dc, font);
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = ::SetTextColor(dc, ToColorRef(argb));
  RECT box = rc;
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format | DT_NOPREFIX);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
}

SIZE CRenderEngine::MeasureText(HDC dc, int width, const std::wstring& text, HFONT font, UINT format) {
  ScopedSelect select(dc, font);
  RECT box = {0, 0, width, 0};
  const std::wstring sample = text.empty() ? std::wstring(L" ") : text;
  ::DrawTextW(dc, sample.c_str(), static_cast<int>(sample.size()), &box, format | DT_CALCRECT | DT_NOPREFIX);
  return SIZE{box.right - box.left, box.bottom - box.top};
}

}  // namespace DuiLib
