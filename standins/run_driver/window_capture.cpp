/*
 * Copies the screen pixels under a window's rectangle into a 32-bit DIB through a memory DC and
 * writes them as a PNG. Because it reads from the screen, anything covering the window is captured
 * too.
 */
#include "window_capture.h"

#include "lib_src/duilib/UIlib.h"
#include "tools/skin_render/png_writer.h"

namespace run_driver {

bool CaptureWindowPng(HWND window, const std::wstring& path, std::wstring* error) {
  RECT rect = {};
  if (!GetWindowRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top) {
    *error = L"the window has no area";
    return false;
  }
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  void* bits = nullptr;
  DuiLib::ScopedScreenDC screen;
  DuiLib::ScopedMemoryDC memory(screen.get());
  DuiLib::ScopedBitmap bitmap = DuiLib::CreateDib32(screen.get(), width, height, &bits);
  if (!memory.is_valid() || !bitmap.is_valid() || !bits) {
    *error = L"cannot create the drawing surface";
    return false;
  }
  {
    DuiLib::ScopedSelect select(memory.get(), bitmap.get());
    // GdiFlush makes the copy finish before the bits are read, and the selection is released at
    // the end of the scope, before WritePng.
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
    GdiFlush();
  }
  return skin_render::WritePng(path, width, height, bits, error);
}

}  // namespace run_driver
