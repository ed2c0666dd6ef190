// Clicks a named control of a skinned window from outside the program: the
// control's place comes from laying out the same skin at the window's size,
// with the containers the program has shown or hidden at that moment named
// by the caller, and the click is sent to the window as the mouse would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace run_driver {

struct ClickRequest {
  std::wstring skinSource;  // the program's res.zip (or skin folder)
  std::wstring skinFile;    // e.g. "UISkinQuillrun.xml"
  std::wstring control;
  std::vector<std::wstring> shown;
  std::vector<std::wstring> hidden;
};

// The control's place, and its centre, in the window's client coordinates.
bool PlaceControl(const ClickRequest& request, SIZE clientSize, RECT* place, std::wstring* error);
bool LocateControl(const ClickRequest& request, SIZE clientSize, POINT* centre, std::wstring* error);
// Sends the pointer's moves and the button to the window one by one, so
// that the click has been handled when this returns. False when the window
// did not answer one of them within answerMs (a box the click opened, say):
// the rest are posted then and follow in order.
bool SendClick(HWND window, POINT at, DWORD answerMs);

}  // namespace run_driver
