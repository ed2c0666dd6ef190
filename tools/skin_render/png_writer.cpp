// PNG encoding with the GDI+ encoder; GDI+ must be running.
#include "tools/skin_render/png_writer.h"

#include <objidl.h>
#include <gdiplus.h>

#include <vector>

namespace skin_render {
namespace {

// GetImageEncodersSize reports the encoder count and the total byte size; the ImageCodecInfo array
// and the strings it points to share one block, so the buffer is sized by bytes, not by count.
// Returns false when GDI+ lists no encoders or none has the PNG MIME type.
bool FindPngEncoder(CLSID* clsid) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<BYTE> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (lstrcmpiW(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

bool WritePng(const std::wstring& path, int width, int height, const void* bgraPixels, std::wstring* error) {
  CLSID png;
  if (!FindPngEncoder(&png)) {
    if (error) *error = L"no PNG encoder in GDI+";
    return false;
  }
  // Stride is width*4, so rows are packed with no padding, and 32bppRGB leaves the fourth byte
  // unused, which drops alpha; the bitmap draws from the caller's pixels, so they must stay alive
  // until Save returns.
  Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppRGB,
                         static_cast<BYTE*>(const_cast<void*>(bgraPixels)));
  if (bitmap.Save(path.c_str(), &png, nullptr) != Gdiplus::Ok) {
    if (error) *error = L"cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace skin_render
