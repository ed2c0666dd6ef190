// Skin to PNG: builds the tree without a window and paints it off screen.
#include "tools/skin_render/skin_renderer.h"

#include <windows.h>

#include "lib_src/duilib/UIlib.h"
#include "tools/skin_render/png_writer.h"

namespace skin_render {
namespace {

// Used only when the skin gives no usable initial size, scaled by the request's percent: at 150 %
// the surface is 600 by 450.
constexpr int kFallbackWidth = 400;
constexpr int kFallbackHeight = 300;

// A suffix longer than the text returns false before any indexing; the comparison ignores case.
bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  const size_t length = lstrlenW(suffix);
  return text.size() >= length && _wcsicmp(text.c_str() + text.size() - length, suffix) == 0;
}

}  // namespace

void PointAtSkinSource(const std::wstring& source) {
  // For a zip, the resource path becomes the archive's folder with its trailing separator, e.g.
  // "skins\a.zip" gives "skins\", or ".\" when the name has no slash; for a folder the zip name is
  // cleared so files are read from the folder.
  if (EndsWithNoCase(source, L".zip")) {
    const size_t slash = source.find_last_of(L"\\/");
    DuiLib::CResourceSource::SetResourcePath(slash == std::wstring::npos ? L".\\"
                                                                         : source.substr(0, slash + 1));
    DuiLib::CResourceSource::SetResourceZip(source);
  } else {
    DuiLib::CResourceSource::SetResourceZip(L"");
    DuiLib::CResourceSource::SetResourcePath(source);
  }
}

bool RenderSkinToPng(const RenderRequest& request, std::wstring* error) {
  PointAtSkinSource(request.source);
  // Clearing first means no string from an earlier language survives; an empty language keeps
  // whatever table is loaded.
  if (!request.language.empty()) {
    DuiLib::CLanguageTable::Clear();
    if (!DuiLib::CLanguageTable::LoadFile(L"language\\" + request.language + L".xml")) {
      if (error) *error = L"no language file for " + request.language;
      return false;
    }
  }
  DuiLib::CPaintManagerUI manager;
  manager.SetScale(request.scalePercent);
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(request.skin.c_str(), nullptr, &manager);
  if (!root) {
    if (error) *error = L"cannot build a control tree from " + request.skin;
    return false;
  }
  manager.AttachDialog(root);
  SIZE size = manager.GetInitSize();
  // A zero or negative width or height falls back to the fixed size.
  if (size.cx <= 0 || size.cy <= 0) {
    DuiLib::CDPI dpi;
    dpi.SetScale(request.scalePercent);
    size = SIZE{dpi.Scale(kFallbackWidth), dpi.Scale(kFallbackHeight)};
  }
  void* bits = nullptr;
  DuiLib::ScopedScreenDC screen;
  DuiLib::ScopedMemoryDC memory(screen.get());
  DuiLib::ScopedBitmap bitmap = DuiLib::CreateDib32(screen.get(), size.cx, size.cy, &bits);
  if (!memory.is_valid() || !bitmap.is_valid() || !bits) {
    if (error) *error = L"cannot create the drawing surface";
    return false;
  }
  {
    DuiLib::ScopedSelect select(memory.get(), bitmap.get());
    // GdiFlush after drawing makes batched GDI output reach the pixel bits before they are read.
    manager.RenderTo(memory.get(), RECT{0, 0, size.cx, size.cy});
    ::GdiFlush();
  }
  // The bits belong to the DIB, which stays alive until this return, so they are still valid while
  // WritePng reads them; its error text passes straight through.
  return WritePng(request.output, size.cx, size.cy, bits, error);
}

}  // namespace skin_render
