// CCircleImgUI: the background image clipped to an ellipse.
#include "lib_src/duilib/UICircleImg.h"

#include "lib_src/duilib/UIRender.h"

namespace DuiLib {

LPCTSTR CCircleImgUI::GetClass() const { return L"CircleImgUI"; }

void CCircleImgUI::PaintBkImage(HDC dc) {
  if (!m_bkImage.empty()) CRenderEngine::DrawImageEllipse(dc, GetBkImageBitmap(), m_rcItem);
}

}  // namespace DuiLib
