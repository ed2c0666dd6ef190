// GDI+ image loading and drawing, GDI text. Min/max macros stay defined for
// the GDI+ headers.
#include "lib_src/duilib/UIRender.h"

#include <objidl.h>
#include <gdiplus.h>

#include <atomic>
#include <map>

#include "common/com_owners.h"
#include "common/critical_section.h"
#include "common/never_destroyed.h"
#include "lib_src/duilib/UIGdiHandles.h"
#include "lib_src/duilib/UIImageHeader.h"
#include "lib_src/duilib/UIImagePixels.h"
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

std::atomic<uint64_t> g_decodedImageBudget{kMaxDecodedImageBytes};

// True when an image of width x height may be made now: within the pixel
// bound and, with those already made, within the budget of decoded bytes.
bool FitsDecodedBudget(uint32_t width, uint32_t height) {
  if (HasTooManyPixels(width, height)) return false;
  const uint64_t bytes = uint64_t(width) * height * 4;
  const uint64_t held = static_cast<uint64_t>(::InterlockedCompareExchange(&g_decodedImageBytes, 0, 0));
  return held <= g_decodedImageBudget.load() && bytes <= g_decodedImageBudget.load() - held;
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
  // A control of any size may ask: a copy past the pixel bound or the
  // budget is not kept, and the image is drawn stretched at each paint.
  if (width <= 0 || height <= 0 ||
      !FitsDecodedBudget(static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
    return nullptr;
  }
  ImagePtr scaled = NewImageOnDib(static_cast<UINT>(width), static_cast<UINT>(height));
  if (!scaled) return nullptr;
  ::InterlockedExchangeAdd(&g_decodedImageBytes, DecodedBytes(scaled.get()));
  {
    Gdiplus::Graphics g(scaled.get());
    DrawStretched(g, image, Gdiplus::Rect(0, 0, width, height));
  }
  copy.size = SIZE{width, height};
  copy.image = std::move(scaled);
  return copy.image.get();
}

// The memory DC every blend reads from, made once: making and deleting a DC
// at each draw cost more than the blend. One draw at a time holds it; never
// deleted, like the other process-wide drawing state.
struct BlendSource {
  critical_section lock;
  HDC dc = ::CreateCompatibleDC(nullptr);
};

BlendSource& TheBlendSource() {
  static NeverDestroyed<BlendSource> source;
  return source.get();
}

// An image at its own size needs no resampling: GDI blends the part of its
// premultiplied pixels that the paint shows, many times faster than a GDI+
// draw, straight from the DIB section under it. `place` is where the whole
// image lies, `limit` the part of it to draw.
bool BlendAtOwnSize(HDC dc, Gdiplus::Bitmap* image, const RECT& place, const RECT& limit) {
  const HBITMAP dib = DibOfImage(image);
  if (!dib) return false;
  RECT shown;
  if (!::IntersectRect(&shown, &place, &limit)) return true;
  RECT clip;
  if (::GetClipBox(dc, &clip) != ERROR && !::IntersectRect(&shown, &shown, &clip)) return true;
  BlendSource& source = TheBlendSource();
  scoped_lock guard(source.lock);
  if (!source.dc) return false;
  ScopedSelect select(source.dc, dib);
  const int width = shown.right - shown.left;
  const int height = shown.bottom - shown.top;
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return ::GdiAlphaBlend(dc, shown.left, shown.top, width, height, source.dc, shown.left - place.left,
                         shown.top - place.top, width, height, blend) != FALSE;
}

// An opaque colour needs no blending: a GDI fill of the shown part, where a
// GDI+ fill builds a path and a clip at each call.
void FillOpaque(HDC dc, const RECT& rc, COLORREF color) {
  const COLORREF old = ::SetDCBrushColor(dc, color);
  ::FillRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  ::SetDCBrushColor(dc, old);
}

void LogTooManyPixels(const std::wstring& name, uint32_t width, uint32_t height) {
  KitLog().LogE(L"[CRenderEngine] cannot decode image %s: %u x %u pixels, more than %u", name.c_str(), width,
                height, kMaxImagePixels);
}

void LogOverBudget(const std::wstring& name, uint32_t width, uint32_t height) {
  KitLog().LogE(
      L"[CRenderEngine] cannot decode image %s: %u x %u pixels would pass the %I64u bytes all decoded "
      L"images may hold",
      name.c_str(), width, height, static_cast<unsigned long long>(g_decodedImageBudget.load()));
}

// An image over a DIB section holding the decoded pixels, like every other
// image of the kit; null when it cannot be made.
ImagePtr BitmapOf(const PargbPicture& picture) {
  const INT width = static_cast<INT>(picture.width);
  const INT height = static_cast<INT>(picture.height);
  ImagePtr image = NewImageOnDib(picture.width, picture.height);
  if (!image) return nullptr;
  ::InterlockedExchangeAdd(&g_decodedImageBytes, DecodedBytes(image.get()));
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
  // The pixels outlive the bitmap that wraps them.
  const ScopedBitmap pixels(TakeDibOfImage(bitmap));
  delete bitmap;
}

void CRenderEngine::SetDecodedImageBudgetForTest(uint64_t bytes) {
  g_decodedImageBudget = bytes ? bytes : kMaxDecodedImageBytes;
}

uint64_t CRenderEngine::DecodedImageBytes() {
  return static_cast<uint64_t>(::InterlockedCompareExchange(&g_decodedImageBytes, 0, 0));
}

ImagePtr CRenderEngine::LoadImage(const std::wstring& name) {
  std::string bytes;
  if (name.empty() || !CResourceSource::ReadFile(name, bytes) || bytes.empty()) return nullptr;
  return DecodeImage(name, bytes);
}

ImagePtr CRenderEngine::DecodeImage(const std::wstring& name, const std::string& bytes) {
  // Sized from its header before any decoder makes room for its pixels: a
  // small file can claim billions of them. A file whose header the kit does
  // not read is not handed to GDI+ at all.
  ImageHeader header;
  if (!ReadImageHeader(bytes, header)) {
    KitLog().LogE(L"[CRenderEngine] cannot decode image %s: no PNG, JPEG, GIF or BMP the kit reads",
                  name.c_str());
    return nullptr;
  }
  if (HasTooManyPixels(header.width, header.height)) {
    LogTooManyPixels(name, header.width, header.height);
    return nullptr;
  }
  if (!FitsDecodedBudget(header.width, header.height)) {
    LogOverBudget(name, header.width, header.height);
    return nullptr;
  }
  PargbPicture picture;
  if (header.format == ImageFormat::kPng && DecodeSimplePng(bytes, picture)) {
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
      // GDI+ may see another size than the header states: the bounds hold
      // for the one it gives too.
      if (HasTooManyPixels(width, height)) {
        LogTooManyPixels(name, width, height);
        return nullptr;
      }
      if (!FitsDecodedBudget(width, height)) {
        LogOverBudget(name, width, height);
        return nullptr;
      }
      copy = NewImageOnDib(width, height);
      if (copy) {
        ::InterlockedExchangeAdd(&g_decodedImageBytes, DecodedBytes(copy.get()));
        Gdiplus::Graphics g(copy.get());
        g.DrawImage(&decoded, 0, 0, width, height);
      }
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
    FillOpaque(dc, rc, ToColorRef(argb));
    return;
  }
  Gdiplus::Graphics g(dc);
  Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
  g.FillRectangle(&brush, ToGdiplus(rc));
}

void CRenderEngine::DrawImage(HDC dc, Gdiplus::Bitmap* image, const RECT& dest) {
  if (!image || ::IsRectEmpty(&dest)) return;
  Gdiplus::Bitmap* shown = AtSize(image, dest.right - dest.left, dest.bottom - dest.top);
  if (shown && BlendAtOwnSize(dc, shown, dest, dest)) return;
  Gdiplus::Graphics g(dc);
  DrawStretched(g, image, ToGdiplus(dest));
}

void CRenderEngine::DrawImagePart(HDC dc, Gdiplus::Bitmap* image, const RECT& dest, const RECT& full) {
  if (!image || ::IsRectEmpty(&dest) || ::IsRectEmpty(&full)) return;
  // The left part of the image drawn at the full size: its scaled copy, cut.
  Gdiplus::Bitmap* shown = AtSize(image, full.right - full.left, full.bottom - full.top);
  if (shown && BlendAtOwnSize(dc, shown, full, dest)) return;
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
