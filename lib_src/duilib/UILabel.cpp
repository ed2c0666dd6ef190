// Labels and multi-line text, drawn with GDI in the skin's fonts.
#include "lib_src/duilib/UILabel.h"

#include "lib_src/duilib/UIAttr.h"
#include "lib_src/duilib/UIGdiHandles.h"
#include "lib_src/duilib/UIRender.h"

namespace DuiLib {

LPCTSTR CLabelUI::GetClass() const { return L"LabelUI"; }

// Turning multi-line on also drops the end ellipsis, and turning it off does not bring the
// ellipsis back; IsMultiLine looks only at DT_SINGLELINE, so the two styles can never both be set.
void CLabelUI::SetMultiLine(bool multiLine) {
  if (multiLine) {
    m_textStyle = (m_textStyle & ~(DT_SINGLELINE | DT_END_ELLIPSIS)) | DT_WORDBREAK;
  } else {
    m_textStyle = (m_textStyle & ~DT_WORDBREAK) | DT_SINGLELINE;
  }
  NeedUpdate();
}

void CLabelUI::SetAutoCalcHeight(bool autoCalc) {
  m_autoCalcHeight = autoCalc;
  NeedUpdate();
}

void CLabelUI::SetText(const std::wstring& text) {
  // An unchanged text returns at once, so setting the same text again causes no relayout.
  if (m_text == text) return;
  CControlUI::SetText(text);
  // Only an auto-height label needs a new layout for new text, because only its height depends on
  // the text.
  if (m_autoCalcHeight) NeedUpdate();
}

// The base size is kept, and only its height is replaced by the measured text height. Example:
// width 200 with padding 5 left and 5 right measures at 190, and text 48 high with padding 4 top
// and 4 bottom gives cy 56. A width of 0 measures across the available width instead.
SIZE CLabelUI::EstimateSize(SIZE available) {
  SIZE size = CControlUI::EstimateSize(available);
  if (!m_autoCalcHeight || !m_manager) return size;
  const RECT pad = Scale(m_rcTextPadding);
  const int width = (size.cx > 0 ? size.cx : available.cx) - pad.left - pad.right;
  ScopedScreenDC screen;
  // A width of 0 or less is measured at 1 so the call still runs. Vertical alignment is removed so
  // that only the text's own height is measured.
  const SIZE text = CRenderEngine::MeasureText(screen.get(), width > 0 ? width : 1, m_text, GetFontHandle(),
                                               m_textStyle & ~DT_VCENTER & ~DT_BOTTOM);
  size.cy = text.cy + pad.top + pad.bottom;
  return size;
}

void CLabelUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Attribute names match in any case; names this class does not know go to the base control.
  const std::wstring key = ToLower(name);
  if (key == L"multiline") {
    SetMultiLine(ParseBool(value));
  } else if (key == L"autocalcheight") {
    SetAutoCalcHeight(ParseBool(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

RECT CLabelUI::TextRect() const {
  // The padding is scaled by DPI here, so the text rectangle follows the current scale.
  const RECT pad = Scale(m_rcTextPadding);
  return RECT{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right,
              m_rcItem.bottom - pad.bottom};
}

void CLabelUI::PaintText(HDC dc) {
  UINT style = m_textStyle;
  // DrawText centres vertically only single lines; multi-line text starts at the top.
  if (!(style & DT_SINGLELINE)) style &= ~(DT_VCENTER | DT_BOTTOM);
  CRenderEngine::DrawText(dc, TextRect(), m_text, IsEnabled() ? m_textColor : m_disabledTextColor,
                          GetFontHandle(), style);
}

// The default style has no DT_SINGLELINE, so a text control is multi-line from the start, drawn
// left-aligned from the top.
CTextUI::CTextUI() { m_textStyle = DT_LEFT | DT_TOP | DT_WORDBREAK; }

LPCTSTR CTextUI::GetClass() const { return L"TextUI"; }

}  // namespace DuiLib
