// The reference of the start-to-window benchmark: a bare Win32 program that
// only shows a window of the given size and paints it once.
//   bare_window WIDTH HEIGHT
#include <windows.h>

#include <shellapi.h>

namespace {

// Paints the damaged area white and posts the quit on destroy, which ends the message loop in
// wWinMain.
LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  // Both sizes need two arguments after the program name (count above 2); otherwise 462 by 652 is
  // used, and an argument that is not a number gives 0.
  const int width = args && count > 2 ? _wtoi(args[1]) : 462;
  const int height = args && count > 2 ? _wtoi(args[2]) : 652;
  // The argument array from CommandLineToArgvW is a single block freed with LocalFree.
  if (args) LocalFree(args);
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = &BareProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.lpszClassName = L"BareWindow";
  RegisterClassW(&windowClass);
  // Centres the window on the primary screen; a size larger than the screen gives a negative left
  // or top.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND window = CreateWindowExW(0, L"BareWindow", L"bare", WS_POPUP, left, top, width, height, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOW);
  // UpdateWindow sends WM_PAINT straight to BareProc, so the first paint is done before the loop
  // starts.
  UpdateWindow(window);
  MSG message;
  // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
