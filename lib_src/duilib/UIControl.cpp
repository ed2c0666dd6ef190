// CControlUI: common state, attributes, painting of background and events.
#include "lib_src/duilib/UIControl.h"

#include "lib_src/duilib/UIAttr.h"
#include "lib_src/duilib/UIManager.h"
#include "lib_src/duilib/UIRender.h"

namespace DuiLib {
namespace {

UINT ParseHorizontalAlign(const std::wstring& value, UINT style) {
  // Clears the horizontal flags before setting one. "center" is checked before "right", so a value
  // containing both centres. Any other value, including an empty one, gives left.
  style &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
  if (value.find(L"center") != std::wstring::npos) return style | DT_CENTER;
  if (value.find(L"right") != std::wstring::npos) return style | DT_RIGHT;
  return style | DT_LEFT;
}

UINT ParseVerticalAlign(const std::wstring& value, UINT style) {
  // Same idea vertically: "top" wins over "bottom", and anything else centres.
  style &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
  if (value.find(L"top") != std::wstring::npos) return style | DT_TOP;
  if (value.find(L"bottom") != std::wstring::npos) return style | DT_BOTTOM;
  return style | DT_VCENTER;
}

}  // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // Makes the manager drop its references to this control before it is destroyed.
  if (m_manager) m_manager->ReapObjects(this);
}

LPCTSTR CControlUI::GetClass() const { return L"ControlUI"; }

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  // References are dropped only when moving to a different manager; re-attaching to the same one
  // keeps them.
  if (m_manager && m_manager != manager) m_manager->ReapObjects(this);
  m_manager = manager;
  m_parent = parent;
}

void CControlUI::SetText(const std::wstring& text) {
  // Identical text skips the repaint.
  if (m_text == text) return;
  m_text = text;
  Invalidate();
}

void CControlUI::SetBkColor(DWORD argb) {
  m_bkColor = argb;
  Invalidate();
}

void CControlUI::SetBkImage(const std::wstring& image) {
  m_bkImage = image;
  // The flag decides whether GetBkImageBitmap looks up a skin image or a file on disk.
  m_bkImageIsFile = false;
  Invalidate();
}

void CControlUI::SetBkImageFile(const std::wstring& path) {
  m_bkImage = path;
  m_bkImageIsFile = true;
  Invalidate();
}

void CControlUI::SetTextColor(DWORD argb) {
  m_textColor = argb;
  Invalidate();
}

void CControlUI::SetFont(int id) {
  m_font = id;
  Invalidate();
}

void CControlUI::SetTextStyle(UINT style) {
  m_textStyle = style;
  Invalidate();
}

RECT CControlUI::GetRelativePos() const {
  RECT rc = m_rcItem;
  // Relative to the parent's top-left corner; a control without a parent returns its client
  // position unchanged.
  if (m_parent) ::OffsetRect(&rc, -m_parent->GetPos().left, -m_parent->GetPos().top);
  return rc;
}

void CControlUI::SetPos(const RECT& rc) { m_rcItem = rc; }

RECT CControlUI::GetPadding() const { return Scale(m_rcPadding); }

void CControlUI::SetPadding(const RECT& padding) {
  // Unchanged padding skips the relayout.
  if (::EqualRect(&padding, &m_rcPadding)) return;
  m_rcPadding = padding;
  NeedParentUpdate();
}

int CControlUI::GetFixedWidth() const { return Scale(m_cxyFixed.cx); }

void CControlUI::SetFixedWidth(int width) {
  // A negative width is stored as 0, which EstimateSize reports as "take a share".
  m_cxyFixed.cx = width < 0 ? 0 : width;
  NeedUpdate();
}

int CControlUI::GetFixedHeight() const { return Scale(m_cxyFixed.cy); }

void CControlUI::SetFixedHeight(int height) {
  m_cxyFixed.cy = height < 0 ? 0 : height;
  NeedUpdate();
}

void CControlUI::SetFloat(bool isFloat) {
  m_float = isFloat;
  NeedUpdate();
}

void CControlUI::SetFloatPos(const RECT& pos) {
  m_rcFloat = pos;
  // Only positive extents set the fixed size. For example, pos 10,10,110,40 sets 100 by 30, while
  // an empty pos keeps earlier fixed sizes.
  if (pos.right > pos.left) m_cxyFixed.cx = pos.right - pos.left;
  if (pos.bottom > pos.top) m_cxyFixed.cy = pos.bottom - pos.top;
  NeedUpdate();
}

// The available room is ignored; the scaled fixed size is returned, with 0 in any axis that has
// none.
SIZE CControlUI::EstimateSize(SIZE) { return SIZE{GetFixedWidth(), GetFixedHeight()}; }

void CControlUI::SetVisible(bool visible) {
  if (m_visible == visible) return;
  m_visible = visible;
  // Hiding makes the manager drop its references to this control.
  if (!visible && m_manager) m_manager->ReapObjects(this);
  NeedUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  Invalidate();
}

bool CControlUI::IsFocused() const { return m_manager && m_manager->GetFocus() == this; }

void CControlUI::SetFocus() {
  if (m_manager) m_manager->SetFocus(this);
}

void CControlUI::SetAttribute(const std::wstring& rawName, const std::wstring& value) {
  // Only the name is lowered. Values keep their case except align and valign, and unknown names
  // are ignored.
  const std::wstring name = ToLower(rawName);
  if (name == L"name") {
    SetName(value);
  } else if (name == L"text") {
    SetText(value);
  } else if (name == L"tooltip") {
    SetToolTip(value);
  } else if (name == L"pos") {
    SetFloatPos(ParseRect(value));
  } else if (name == L"float") {
    SetFloat(ParseBool(value));
  } else if (name == L"width") {
    SetFixedWidth(ParseInt(value));
  } else if (name == L"height") {
    SetFixedHeight(ParseInt(value));
  } else if (name == L"padding") {
    SetPadding(ParseRect(value));
  } else if (name == L"visible") {
    SetVisible(ParseBool(value));
  } else if (name == L"enabled") {
    SetEnabled(ParseBool(value));
  } else if (name == L"bkcolor") {
    SetBkColor(ParseColor(value));
  } else if (name == L"bkimage") {
    SetBkImage(value);
  } else if (name == L"textcolor") {
    SetTextColor(ParseColor(value));
  } else if (name == L"disabledtextcolor") {
    // Stored without a repaint, unlike the other colour attributes.
    m_disabledTextColor = ParseColor(value);
  } else if (name == L"font") {
    SetFont(ParseInt(value));
  } else if (name == L"align") {
    // The current style is passed in so single-line and ellipsis flags survive an alignment
    // change.
    SetTextStyle(ParseHorizontalAlign(ToLower(value), m_textStyle));
  } else if (name == L"valign") {
    SetTextStyle(ParseVerticalAlign(ToLower(value), m_textStyle));
  } else if (name == L"textpadding") {
    m_rcTextPadding = ParseRect(value);
    Invalidate();
  }
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
  if (!m_visible || !::PtInRect(&m_rcItem, pt)) return nullptr;
  return this;
}

CControlUI* CControlUI::FindControlByName(const std::wstring& name) {
  return m_name == name ? this : nullptr;
}

void CControlUI::AppendTree(std::vector<CControlUI*>& out) { out.push_back(this); }

void CControlUI::DoEvent(TEventUI& event) {
  // Only button presses and releases bubble to the parent. Enter, leave, key and focus events stop
  // here.
  if ((event.type == UIEvent::kButtonDown || event.type == UIEvent::kButtonUp) && m_parent) {
    m_parent->DoEvent(event);
  }
}

void CControlUI::DoPaint(HDC dc, const RECT& paint) {
  RECT overlap;
  // The layers are drawn in order, colour then image, status image and text, so each one paints
  // over the last.
  if (!::IntersectRect(&overlap, &paint, &m_rcItem)) return;
  PaintBkColor(dc);
  PaintBkImage(dc);
  PaintStatusImage(dc);
  PaintText(dc);
}

void CControlUI::PaintBkColor(HDC dc) { CRenderEngine::FillColor(dc, m_rcItem, m_bkColor); }

void CControlUI::PaintBkImage(HDC dc) {
  if (!m_bkImage.empty()) CRenderEngine::DrawImage(dc, GetBkImageBitmap(), m_rcItem);
}

void CControlUI::Invalidate() {
  if (m_manager) m_manager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate() {
  if (m_manager) m_manager->NeedUpdate();
}

// A child's padding moves it among its siblings but never changes the
// parent's own size: a slider moved a hundred times a download redraws its
// track, not the whole window.
void CControlUI::NeedParentUpdate() {
  // Falls back to a full update when there is no manager or parent, or when a full layout is
  // already pending and would redo this anyway.
  if (!m_manager || !m_parent || m_manager->IsLayoutPending()) {
    NeedUpdate();
    return;
  }
  // Re-runs the parent's layout at its current place, so only its children move, then repaints
  // just the parent's area.
  const RECT place = m_parent->GetPos();
  m_parent->SetPos(place);
  m_parent->Invalidate();
}

Gdiplus::Bitmap* CControlUI::GetImage(const std::wstring& name) const {
  return m_manager ? m_manager->GetImage(name) : nullptr;
}

Gdiplus::Bitmap* CControlUI::GetBkImageBitmap() const {
  if (!m_manager) return nullptr;
  return m_bkImageIsFile ? m_manager->GetImageFile(m_bkImage) : m_manager->GetImage(m_bkImage);
}

HFONT CControlUI::GetFontHandle() const { return m_manager ? m_manager->GetFont(m_font) : nullptr; }

// Without a manager there is no DPI object, so values stay at 100 %.
int CControlUI::Scale(int value) const { return m_manager ? m_manager->GetDPIObj()->Scale(value) : value; }

RECT CControlUI::Scale(const RECT& rc) const { return m_manager ? m_manager->GetDPIObj()->Scale(rc) : rc; }

void CControlUI::Notify(LPCTSTR type, WPARAM wParam, LPARAM lParam) {
  // Notifications from a control without a manager are dropped.
  if (m_manager) m_manager->SendNotify(this, type, wParam, lParam);
}

}  // namespace DuiLib
