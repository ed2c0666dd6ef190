// Test window, input and capture helpers of the kit tests.
#include "tests/duilib/test_support.h"

#include <zlib.h>

#include <cstdlib>

#include "tests/support/message_pump.h"

namespace uikit_test {
namespace {

// Images are decoded and drawn through GDI+ in every kit test.
DuiLib::CGdiplusSession g_gdiplus;

}  // namespace

std::wstring TestDir() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

void UseSkinFolder() {
  DuiLib::CResourceSource::SetResourceZip(L"");
  DuiLib::CResourceSource::SetResourcePath(TestDir() + L"skin\\");
}

void Recorder::Notify(DuiLib::TNotifyUI& msg) {
  const std::wstring sender = msg.pSender ? msg.pSender->GetName() : L"";
  notes.push_back(Note{msg.sType, sender, msg.wParam, msg.lParam});
  if (journal) journal->push_back(tag + L":" + msg.sType + L":" + sender);
  if (hook) hook(msg);
}

TestWindow::~TestWindow() {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

LRESULT TestWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    pm.Init(m_hWnd);
    DuiLib::CDialogBuilder builder;
    pm.AttachDialog(builder.Create(m_skin.c_str(), nullptr, &pm));
    pm.AddNotifier(&recorder);
    return 0;
  }
  if (msg == WM_CLOSE) sawClose = true;
  LRESULT result = 0;
  if (pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return DuiLib::CWindowWnd::HandleMessage(msg, wParam, lParam);
}

bool TestWindow::Open() {
  // Away from the corner and the centre, where windows of other tests running
  // in parallel appear: the real cursor must stay over this window.
  const int x = ::GetSystemMetrics(SM_CXSCREEN) - 320;
  const int y = ::GetSystemMetrics(SM_CYSCREEN) - 240;
  // The real cursor may still rest where an earlier test left it, over the
  // spot where this window appears: a late pointer event would then make a
  // control hot before the test looks at it.
  ::SetCursorPos(0, 0);
  if (!Create(nullptr, L"uikit test", WS_POPUP, 0, x, y, 100, 100)) return false;
  // Not activated: under Wine, hiding or destroying the active window waits
  // seconds for the focus to move.
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  PumpMessages();
  return true;
}

void PumpMessages() {
  for (int round = 0; round < 3; ++round) testsupport::PumpPending(testsupport::QuitMessage::kDropped);
}

void MoveMouse(HWND window, int x, int y) {
  POINT screen = {x, y};
  ::ClientToScreen(window, &screen);
  ::SetCursorPos(screen.x, screen.y);
  ::PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  PumpMessages();
}

void MouseDown(HWND window, int x, int y) {
  MoveMouse(window, x, y);
  ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PumpMessages();
}

void MouseUp(HWND window, int x, int y) {
  ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  PumpMessages();
}

void PostClick(HWND window, int x, int y) {
  ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  PumpMessages();
}

void Click(HWND window, int x, int y) {
  MoveMouse(window, x, y);
  PostClick(window, x, y);
}

Capture::Capture(HWND window) {
  RECT client;
  ::GetClientRect(window, &client);
  m_width = client.right;
  m_height = client.bottom;
  void* bits = nullptr;
  m_bitmap = DuiLib::CreateDib32(m_screen.get(), m_width, m_height, &bits);
  m_select.emplace(m_dc.get(), m_bitmap.get());
  ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc.get()), PRF_CLIENT);
  ::GdiFlush();
  m_bits = static_cast<const DWORD*>(bits);
}

DWORD Capture::Pixel(int x, int y) const {
  if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0xFFFFFFFF;
  return m_bits[y * m_width + x] & 0x00FFFFFF;
}

bool Near(DWORD a, DWORD b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

std::string PngChunk(const char* type, const std::string& body) {
  std::string chunk;
  auto put32 = [&chunk](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((value >> shift) & 0xFF);
  };
  put32(static_cast<uint32_t>(body.size()));
  const std::string typed = std::string(type, 4) + body;
  chunk += typed;
  put32(static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
  return chunk;
}

std::string ZeroPng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType) {
  const uint32_t channels = colourType == 6 ? 4 : colourType == 2 ? 3 : colourType == 4 ? 2 : 1;
  const size_t rowBytes = 1 + (static_cast<size_t>(width) * channels * bitDepth + 7) / 8;
  // Deflated a row at a time: the rows themselves would take gigabytes.
  z_stream zs = {};
  deflateInit(&zs, Z_BEST_COMPRESSION);
  const std::string row(rowBytes, '\0');
  std::string packed;
  char buffer[64 * 1024];
  for (uint32_t y = 0; y < height; ++y) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    zs.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    int rc = Z_OK;
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buffer);
      zs.avail_out = sizeof(buffer);
      rc = deflate(&zs, flush);
      packed.append(buffer, sizeof(buffer) - zs.avail_out);
    } while (flush == Z_FINISH ? rc == Z_OK : zs.avail_out == 0);
  }
  deflateEnd(&zs);
  std::string header;
  for (uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((value >> shift) & 0xFF);
  }
  header += static_cast<char>(bitDepth);
  header += static_cast<char>(colourType);
  header += std::string(3, '\0');  // deflate, no filter method, not interlaced
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
         PngChunk("IEND", "");
}

}  // namespace uikit_test
