// Renders one skin file of a skin source (a folder or a zip archive) with
// the UI kit's own drawing, as a window of the skin's size would show it.
#pragma once

#include <string>

namespace skin_render {

struct RenderRequest {
  std::wstring source;  // a folder, or a file ending in ".zip"
  std::wstring skin;    // a skin file of that source, e.g. "UISkinQuillrun.xml"
  std::wstring output;  // the PNG to write
  int scalePercent = 100;
  std::wstring language;  // e.g. "de_DE": its file of the source is loaded first; empty keeps the table
};

// Makes the UI kit read skin files from a folder or, for a name ending in
// ".zip", from that archive.
void PointAtSkinSource(const std::wstring& source);

// GDI+ must be running. On failure error says why.
bool RenderSkinToPng(const RenderRequest& request, std::wstring* error);

}  // namespace skin_render
