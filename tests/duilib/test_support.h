// Shared pieces of the kit tests: the test skin's location, a skinned test
// window that records its notifications, message pumping, posted mouse
// input and reading the pixels of a window drawn into a memory DC.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib_src/duilib/UIGdiHandles.h"
#include "lib_src/duilib/UIlib.h"

namespace uikit_test {

// Folder of the test executable, with a final backslash.
std::wstring TestDir();
// Points the kit at the test skin folder (no archive).
void UseSkinFolder();

struct Note {
  std::wstring type;
  std::wstring sender;
  WPARAM wParam;
  LPARAM lParam;
};

// Records every notification; an optional hook runs inside Notify.
class Recorder : public DuiLib::INotifyUI {
 public:
  void Notify(DuiLib::TNotifyUI& msg) override;
  std::vector<Note> notes;
  std::function<void(DuiLib::TNotifyUI&)> hook;
  std::wstring tag;
  std::vector<std::wstring>* journal = nullptr;  // shared log of several recorders
};

class TestWindow : public DuiLib::CWindowWnd {
 public:
  explicit TestWindow(std::wstring skin) : m_skin(std::move(skin)) {}
  ~TestWindow() override;
  LPCTSTR GetWindowClassName() const override { return L"UikitTestWindow"; }
  UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND) override { finalMessages++; }

  // A visible, not activated popup near the screen's bottom-right corner.
  bool Open();
  template <typename T>
  T* Find(const wchar_t* name) {
    return dynamic_cast<T*>(pm.FindControl(name));
  }

  DuiLib::CPaintManagerUI pm;
  Recorder recorder;
  int finalMessages = 0;
  bool sawClose = false;

 private:
  std::wstring m_skin;
};

// Handles every message waiting for this thread; a WM_QUIT on the way is
// dropped.
void PumpMessages();
void MoveMouse(HWND window, int x, int y);
void MouseDown(HWND window, int x, int y);
void MouseUp(HWND window, int x, int y);
// A click posted to the window without moving the real pointer: tests that
// share the desktop with others leave it where it rests.
void PostClick(HWND window, int x, int y);
// The pointer moved there, then the click.
void Click(HWND window, int x, int y);

// The client area drawn through WM_PRINTCLIENT into a 32-bit DIB.
class Capture {
 public:
  explicit Capture(HWND window);
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  // 0xRRGGBB
  DWORD Pixel(int x, int y) const;
  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  DuiLib::ScopedScreenDC m_screen;
  DuiLib::ScopedMemoryDC m_dc{m_screen.get()};
  DuiLib::ScopedBitmap m_bitmap;
  std::optional<DuiLib::ScopedSelect> m_select;  // put back before the bitmap goes
  const DWORD* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
};

// Colours within a small tolerance per channel (antialiasing, blending).
bool Near(DWORD a, DWORD b, int tolerance = 3);

// A PNG chunk: length, type, body and CRC.
std::string PngChunk(const char* type, const std::string& body);
// A PNG of width x height of the given bit depth and colour type whose rows
// are all zero bytes: all black, or all clear.
std::string ZeroPng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType);

}  // namespace uikit_test
