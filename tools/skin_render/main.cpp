// skin_render <skin folder or zip> <skin file> <output.png> [scale percent] [language]
// Draws a skin with the UI kit so that a skin author can look at it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "common/text_convert.h"
#include "lib_src/duilib/UIRender.h"
#include "tools/skin_render/skin_renderer.h"

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 4) {
    std::fprintf(
        stderr,
        "usage: skin_render <skin folder or .zip> <skin file> <output.png> [scale percent] [language]\n");
    return 2;
  }
  skin_render::RenderRequest request;
  request.source = argv[1];
  request.skin = argv[2];
  request.output = argv[3];
  if (argc > 4) request.scalePercent = _wtoi(argv[4]);
  if (argc > 5) request.language = argv[5];
  ::LocalFree(argv);
  DuiLib::CGdiplusSession gdiplus;
  std::wstring error;
  if (!gdiplus.IsStarted() || !skin_render::RenderSkinToPng(request, &error)) {
    const std::wstring reason = gdiplus.IsStarted() ? error : L"GDI+ did not start";
    std::fprintf(stderr, "skin_render: %s\n", Utf8FromWide(reason).c_str());
    return 1;
  }
  std::fprintf(stdout, "skin_render: wrote %s\n", Utf8FromWide(request.output).c_str());
  return 0;
}
