// CProgressUI: value bookkeeping and the partial fore image.
#include "lib_src/duilib/UIProgress.h"

#include "lib_src/duilib/UIAttr.h"
#include "lib_src/duilib/UIRender.h"

namespace DuiLib {

CProgressUI::CProgressUI() { m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

LPCTSTR CProgressUI::GetClass() const { return L"ProgressUI"; }

// SetValue(m_value) clamps the current value into the new range, and Invalidate follows because
// the bar moves even when the value does not.
void CProgressUI::SetMinValue(int value) {
  m_min = value;
  SetValue(m_value);
  Invalidate();
}

// With min 0 and value 80, SetMaxValue(50) clamps the value to 50. If max goes below min, SetValue
// ends at min.
void CProgressUI::SetMaxValue(int value) {
  m_max = value;
  SetValue(m_value);
  Invalidate();
}

void CProgressUI::SetValue(int value) {
  if (value > m_max) value = m_max;
  if (value < m_min) value = m_min;
  // An unchanged value skips the repaint.
  if (value == m_value) return;
  m_value = value;
  Invalidate();
}

void CProgressUI::SetHorizontal(bool horizontal) {
  m_horizontal = horizontal;
  Invalidate();
}

void CProgressUI::SetForeImage(const std::wstring& image) {
  m_foreImage = image;
  Invalidate();
}

void CProgressUI::PaintStatusImage(HDC dc) {
  // An empty or inverted range would divide by zero or go negative, so nothing is drawn.
  if (m_max <= m_min || m_foreImage.empty()) return;
  // With min 0, max 200 and value 50, the fraction is 0.25; a 120-pixel-wide bar fills its left 30
  // pixels.
  const double fraction = static_cast<double>(m_value - m_min) / (m_max - m_min);
  RECT part = m_rcItem;
  if (m_horizontal) {
    part.right = part.left + static_cast<int>((m_rcItem.right - m_rcItem.left) * fraction);
    // The image is drawn as if over the whole bar and cut at the fill, so it is not squeezed.
    CRenderEngine::DrawImagePart(dc, GetImage(m_foreImage), part, m_rcItem);
  } else {
    // A vertical bar fills from the bottom; its image is stretched over the part.
    part.top = part.bottom - static_cast<int>((m_rcItem.bottom - m_rcItem.top) * fraction);
    CRenderEngine::DrawImage(dc, GetImage(m_foreImage), part);
  }
}

void CProgressUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Keys match case-insensitively; the base class gets the name as given.
  const std::wstring key = ToLower(name);
  if (key == L"min") {
    SetMinValue(ParseInt(value));
  } else if (key == L"max") {
    SetMaxValue(ParseInt(value));
  } else if (key == L"value") {
    SetValue(ParseInt(value));
  } else if (key == L"hor" || key == L"horizontal") {
    SetHorizontal(ParseBool(value));
  } else if (key == L"foreimage") {
    SetForeImage(value);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

}  // namespace DuiLib
