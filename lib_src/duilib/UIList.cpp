// CListUI: row selection from clicks bubbling up from inside a row.
#include "lib_src/duilib/UIList.h"

#include "lib_src/duilib/UIAttr.h"
#include "lib_src/duilib/UIManager.h"
#include "lib_src/duilib/UIRender.h"

namespace DuiLib {

LPCTSTR CListUI::GetClass() const { return L"ListUI"; }

// The walk climbs from the control until it reaches the child whose parent is this list, so a
// click deep inside a row finds that row. The result is -1 when the walk never meets this list,
// which includes the list itself.
int CListUI::RowOf(CControlUI* control) const {
  for (CControlUI* c = control; c; c = c->GetParent()) {
    if (c->GetParent() == this) return GetItemIndex(c);
  }
  return -1;
}

// Valid indices run from -1 to GetCount() - 1. Choosing the current index again returns true
// without notifying. Clearing to -1 repaints but sends no notification, and lParam may be -1 when
// nothing was selected before.
bool CListUI::SelectItem(int index, bool triggerEvent) {
  if (index < -1 || index >= GetCount()) return false;
  if (index == m_curSel) return true;
  const int previous = m_curSel;
  m_curSel = index;
  Invalidate();
  if (triggerEvent && index >= 0) Notify(kNotifyItemSelect, static_cast<WPARAM>(index), previous);
  return true;
}

// The selection stays on the same row when an earlier row goes. Example: with row 3 selected,
// removing row 1 makes it 2. Removing the selected row clears the selection without a
// notification.
bool CListUI::Remove(CControlUI* control) {
  const int index = GetItemIndex(control);
  if (index < 0) return false;
  if (index == m_curSel) {
    m_curSel = -1;
  } else if (index < m_curSel) {
    --m_curSel;
  }
  return CVerticalLayoutUI::Remove(control);
}

void CListUI::RemoveAll() {
  m_curSel = -1;
  CVerticalLayoutUI::RemoveAll();
}

// A row is selected only if the button is released over it, so a press that drags off the row
// selects nothing. Button-up events stop here and never reach the base layout.
void CListUI::DoEvent(TEventUI& event) {
  if (event.type == UIEvent::kButtonUp) {
    const int row = RowOf(event.pSender);
    CControlUI* item = GetItemAt(row);
    if (item && IsEnabled() && ::PtInRect(&item->GetPos(), event.ptMouse)) SelectItem(row);
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

// Nothing is drawn when the paint area misses the list. The selected row's colour is painted after
// the list's own background and before the children, who are clipped to the overlap.
void CListUI::DoPaint(HDC dc, const RECT& paint) {
  CControlUI* selected = GetItemAt(m_curSel);
  RECT overlap;
  if (!::IntersectRect(&overlap, &paint, &m_rcItem)) return;
  CControlUI::DoPaint(dc, paint);
  if (selected && selected->IsVisible()) CRenderEngine::FillColor(dc, selected->GetPos(), m_selectedBkColor);
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, overlap.left, overlap.top, overlap.right, overlap.bottom);
  for (CControlUI* child : m_items) {
    if (child->IsVisible()) child->DoPaint(dc, overlap);
  }
  ::RestoreDC(dc, saved);
}

void CListUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // The attribute name matches in any case.
  if (EqualsNoCase(name, L"itemselectedbkcolor")) {
    m_selectedBkColor = ParseColor(value);
  } else {
    CVerticalLayoutUI::SetAttribute(name, value);
  }
}

}  // namespace DuiLib
