// A screenshot of one window as the screen shows it, written as PNG.
#pragma once

#include <windows.h>

#include <string>

namespace run_driver {

// GDI+ must be running.
bool CaptureWindowPng(HWND window, const std::wstring& path, std::wstring* error);

}  // namespace run_driver
