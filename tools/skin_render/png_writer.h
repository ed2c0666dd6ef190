// Saves 32-bit top-down pixels (alpha ignored) as a PNG file through GDI+.
#pragma once

#include <windows.h>

#include <string>

namespace skin_render {

bool WritePng(const std::wstring& path, int width, int height, const void* bgraPixels, std::wstring* error);

}  // namespace skin_render
