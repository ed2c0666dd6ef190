// Drawing primitives of the kit: colours and PNG images through GDI+, text
// through GDI. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Gdiplus {
class Bitmap;
}

namespace DuiLib {

// Owns one GDI+ start-up; GDI+ must run while images are loaded or drawn.
class CGdiplusSession {
 public:
  CGdiplusSession();
  ~CGdiplusSession();
  CGdiplusSession(const CGdiplusSession&) = delete;
  CGdiplusSession& operator=(const CGdiplusSession&) = delete;
  bool IsStarted() const { return m_token != 0; }

 private:
  ULONG_PTR m_token = 0;
};

struct BitmapDeleter {
  void operator()(Gdiplus::Bitmap* bitmap) const;
};
using ImagePtr = std::unique_ptr<Gdiplus::Bitmap, BitmapDeleter>;

class CRenderEngine {
 public:
  // An image file of the skin source (or an absolute path); null when
  // missing or not decodable.
  static ImagePtr LoadImage(const std::wstring& name);
  // The image in `bytes` (read from `name`); null, with one logged error,
  // when it does not decode.
  static ImagePtr DecodeImage(const std::wstring& name, const std::string& bytes);
  static SIZE GetImageSize(Gdiplus::Bitmap* image);
  static void FillColor(HDC dc, const RECT& rc, DWORD argb);
  static void DrawImage(HDC dc, Gdiplus::Bitmap* image, const RECT& dest);
  // Draws the left part of an image, as much as the destination is wide.
  static void DrawImagePart(HDC dc, Gdiplus::Bitmap* image, const RECT& dest, const RECT& full);
  static void DrawImageEllipse(HDC dc, Gdiplus::Bitmap* image, const RECT& dest);
  static void DrawText(HDC dc, const RECT& rc, const std::wstring& text, DWORD argb, HFONT font, UINT format);
  static SIZE MeasureText(HDC dc, int width, const std::wstring& text, HFONT font, UINT format);
  // Bytes of the decoded images alive now; any thread (the start-up trace).
  static uint64_t DecodedImageBytes();
  static COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }
};

}  // namespace DuiLib
