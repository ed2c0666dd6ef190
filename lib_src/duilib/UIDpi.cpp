// DPI scaling and the monitor DPI query (loaded at run time: XP lacks it).
#include "lib_src/duilib/UIDpi.h"

#include "common/library_search.h"
#include "lib_src/duilib/UIGdiHandles.h"

namespace DuiLib {

RECT CDPI::Scale(const RECT& rc) const {
  // Each edge is rounded on its own. At 125 %, left 2 and right 4 become 3 and 5, a width of 2,
  // while Scale(2) gives 3.
  return RECT{Scale(rc.left), Scale(rc.top), Scale(rc.right), Scale(rc.bottom)};
}

SIZE CDPI::Scale(const SIZE& size) const { return SIZE{Scale(size.cx), Scale(size.cy)}; }

RECT CDPI::ScaleBack(const RECT& rc) const {
  return RECT{ScaleBack(rc.left), ScaleBack(rc.top), ScaleBack(rc.right), ScaleBack(rc.bottom)};
}

int CDPI::GetMonitorDPI(POINT screenPoint) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // The function is looked up once, on the first call; it is null where shcore.dll lacks it.
  static auto getDpiForMonitor = reinterpret_cast<GetDpiForMonitorFn>(
      reinterpret_cast<void*>(SystemLibraryFunction(L"shcore.dll", "GetDpiForMonitor")));
  if (getDpiForMonitor) {
    HMONITOR monitor = ::MonitorFromPoint(screenPoint, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0, dpiY = 0;
    // 0 selects the effective DPI (MDT_EFFECTIVE_DPI).
    constexpr int kEffectiveDpi = 0;
    // Only the horizontal DPI is used; a failure or a zero value falls back to the screen DC.
    if (monitor && SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &dpiX, &dpiY)) && dpiX > 0) {
      return static_cast<int>(dpiX);
    }
  }
  ScopedScreenDC screen;
  const int dpi = screen.get() ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
  // 96 when even the screen DC gives nothing.
  return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace DuiLib
