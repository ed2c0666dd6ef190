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

// Four images at the pixel bound; a whole skin holds a fraction of that.
constexpr uint64_t kMaxDecodedImageBytes = 256ull * 1024 * 1024;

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
  // Bytes of the decoded images and their scaled copies alive now; any
  // thread (the start-up trace).
  static uint64_t DecodedImageBytes();
  // The most bytes they may hold together: an image or a scaled copy that
  // would pass it is not made. `bytes` 0 goes back to kMaxDecodedImageBytes.
  static void SetDecodedImageBudgetForTest(uint64_t bytes);
  static COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }
};

}  // namespace DuiLib
