// The scale of the program's windows: the debug setting or the monitor's DPI.
#include "ui/window_scale.h"

#include "common/cmdline.h"
#include "lib_src/duilib/UIDpi.h"
#include "lib_src/duilib/UIManager.h"

namespace {

POINT WindowCentre(HWND window) {
  // With a null window the rectangle stays 1,1,1,1, so its centre is (1,1).
  RECT rc = {1, 1, 1, 1};
  if (window) ::GetWindowRect(window, &rc);
  return POINT{rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) / 2};
}

}  // namespace

int WindowScalePercent(HWND window) {
  const int debugScale = GetUiDpiSetting();
  if (debugScale > 0) return debugScale;
  const int dpi = DuiLib::CDPI::GetMonitorDPI(WindowCentre(window));
  // With a base of 96 DPI, a monitor at 144 DPI gives MulDiv(144, 100, 96) = 150 percent.
  return ::MulDiv(dpi, 100, DuiLib::CDPI::kBaseDpi);
}

void ApplyWindowScale(DuiLib::CPaintManagerUI& pm, HWND scaleSource) {
  pm.SetScale(WindowScalePercent(scaleSource));
}
