// The scale every window of the program is built at: the monitor's, or the
// percentage of "debug.ini" ([UI] dpi) when it is set, so that the layout can
// be looked at another scale on any screen. UI thread only.
#pragma once

#include <windows.h>

namespace DuiLib {
class CPaintManagerUI;
}

// Percent: the debug setting when it is above 0, else the DPI of the monitor
// nearest to the window (96 DPI is 100 %).
int WindowScalePercent(HWND window);

// Gives the paint manager the scale of scaleSource: the window itself, or the
// window an overlay lies over, so that both are drawn alike. Call before the
// skin is built: its fonts and the window's size follow the scale.
void ApplyWindowScale(DuiLib::CPaintManagerUI& pm, HWND scaleSource);
