// Containers and the two stacking layouts.
#include "lib_src/duilib/UIContainer.h"

#include <algorithm>
#include <functional>

#include "lib_src/duilib/UIAttr.h"
#include "lib_src/duilib/UIManager.h"

namespace DuiLib {

// The container owns its children and deletes them directly here, unlike Remove, which defers
// deletion through Discard.
CContainerUI::~CContainerUI() {
  for (CControlUI* item : m_items) delete item;
}

LPCTSTR CContainerUI::GetClass() const { return L"ContainerUI"; }

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
  // The index may equal the count, which appends. A null control or an out-of-range index is
  // rejected, and the control is not taken over.
  if (!control || index < 0 || index > GetCount()) return false;
  m_items.insert(m_items.begin() + index, control);
  // The child takes this container's manager as it is now. If that is still null, the SetManager
  // override passes the manager down later.
  control->SetManager(m_manager, this);
  NeedUpdate();
  return true;
}

// With a manager, the manager first drops its references to the control and then deletes it later.
// Without a manager, the control is deleted at once.
void CContainerUI::Discard(CControlUI* control) {
  if (m_manager) {
    m_manager->ReapObjects(control);
    m_manager->AddDelayedCleanup(control);
  } else {
    delete control;
  }
}

// Looks only at direct children; a grandchild is not found and false is returned.
bool CContainerUI::Remove(CControlUI* control) {
  auto it = std::find(m_items.begin(), m_items.end(), control);
  if (it == m_items.end()) return false;
  m_items.erase(it);
  Discard(control);
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  // Swapping first leaves m_items empty before any child is discarded.
  std::vector<CControlUI*> items;
  items.swap(m_items);
  for (CControlUI* item : items) Discard(item);
  NeedUpdate();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  return index >= 0 && index < GetCount() ? m_items[index] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
  auto it = std::find(m_items.begin(), m_items.end(), control);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

CControlUI* CContainerUI::FindSubControl(const std::wstring& name) {
  for (CControlUI* item : m_items) {
    // Depth-first in child order, so with duplicate names the earliest control in the tree wins.
    if (CControlUI* found = item->FindControlByName(name)) return found;
  }
  return nullptr;
}

void CContainerUI::SetInset(const RECT& inset) {
  m_rcInset = inset;
  NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
  m_childPadding = padding;
  NeedUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  // Children are passed the new manager before this container updates its own fields.
  for (CControlUI* item : m_items) item->SetManager(manager, this);
  CControlUI::SetManager(manager, parent);
}

// Insets are not clamped, so an inset wider than the control gives an inverted rectangle.
RECT CContainerUI::ContentRect() const {
  const RECT inset = GetInset();
  return RECT{m_rcItem.left + inset.left, m_rcItem.top + inset.top, m_rcItem.right - inset.right,
              m_rcItem.bottom - inset.bottom};
}

void CContainerUI::PlaceFloat(CControlUI* child) {
  // The edges are scaled, not the size: a control that ends at its parent's
  // edge at 100 % ends there at every scale (a rounded-up size would pass it).
  const CDPI* dpi = m_manager ? m_manager->GetDPIObj() : nullptr;
  const auto unscaled = [dpi](int value) { return dpi ? dpi->ScaleBack(value) : value; };
  const RECT pos = child->GetFloatPos();
  // A fixed width is scaled back to 100 % units so the rectangle is scaled only once below.
  // Without a fixed width, the width of pos is used.
  const int width = child->GetFixedWidth() > 0 ? unscaled(child->GetFixedWidth()) : pos.right - pos.left;
  const int height = child->GetFixedHeight() > 0 ? unscaled(child->GetFixedHeight()) : pos.bottom - pos.top;
  RECT rc = Scale(RECT{pos.left, pos.top, pos.left + width, pos.top + height});
  ::OffsetRect(&rc, m_rcItem.left, m_rcItem.top);
  child->SetPos(rc);
}

// In a plain container, each non-floating visible child gets the whole content box minus its
// padding. The box shrinks from the top-left only where the child asks for a size.
void CContainerUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  const RECT box = ContentRect();
  for (CControlUI* child : m_items) {
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      PlaceFloat(child);
      continue;
    }
    const RECT pad = child->GetPadding();
    RECT place = {box.left + pad.left, box.top + pad.top, box.right - pad.right, box.bottom - pad.bottom};
    const SIZE want = child->EstimateSize(SIZE{place.right - place.left, place.bottom - place.top});
    // Example: a content box from 0 to 200 with left padding 10 gives 10..200. A wanted width of
    // 50 then makes it 10..60.
    if (want.cx > 0) place.right = place.left + want.cx;
    if (want.cy > 0) place.bottom = place.top + want.cy;
    child->SetPos(place);
  }
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  const std::wstring key = ToLower(name);
  if (key == L"inset") {
    SetInset(ParseRect(value));
  } else if (key == L"childpadding") {
    SetChildPadding(ParseInt(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  // A hidden container hides its whole subtree from hit tests. A point inside it that hits no
  // child returns the container itself.
  if (!m_visible || !::PtInRect(&m_rcItem, pt)) return nullptr;
  // Later children are drawn on top, so they are hit first.
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    if (CControlUI* found = (*it)->FindControlAt(pt)) return found;
  }
  return this;
}

CControlUI* CContainerUI::FindControlByName(const std::wstring& name) {
  // The container's own name is checked before any child.
  if (m_name == name) return this;
  return FindSubControl(name);
}

void CContainerUI::AppendTree(std::vector<CControlUI*>& out) {
  // Pre-order: each container comes before its descendants.
  out.push_back(this);
  for (CControlUI* item : m_items) item->AppendTree(out);
}

void CContainerUI::DoPaint(HDC dc, const RECT& paint) {
  RECT overlap;
  if (!::IntersectRect(&overlap, &paint, &m_rcItem)) return;
  CControlUI::DoPaint(dc, paint);
  // Children are clipped to the overlap. The DC is saved and restored so the clip does not carry
  // over to this container's siblings.
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, overlap.left, overlap.top, overlap.right, overlap.bottom);
  for (CControlUI* child : m_items) {
    if (child->IsVisible()) child->DoPaint(dc, overlap);
  }
  ::RestoreDC(dc, saved);
}

namespace {

// One axis of a stacking layout: "main" is the stacking direction.
struct StackItem {
  CControlUI* control;
  RECT pad;
  // The estimated size; 0 along the main axis means the item takes a share of the space left.
  SIZE want;
};

// Works in two passes. The first estimates sizes and sums the fixed space, and the second places
// items along the main axis with a moving cursor.
void Stack(const std::vector<CControlUI*>& children, const RECT& box, int gap, bool vertical,
           const std::function<void(CControlUI*)>& placeFloat) {
  std::vector<StackItem> items;
  const int boxMain = vertical ? box.bottom - box.top : box.right - box.left;
  const int boxCross = vertical ? box.right - box.left : box.bottom - box.top;
  int fixed = 0;
  int shares = 0;
  for (CControlUI* child : children) {
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      placeFloat(child);
      continue;
    }
    const RECT pad = child->GetPadding();
    const int crossPad = vertical ? pad.left + pad.right : pad.top + pad.bottom;
    // Each child may use the full main length and the cross length minus its cross padding.
    const SIZE room = vertical ? SIZE{boxCross - crossPad, boxMain} : SIZE{boxMain, boxCross - crossPad};
    const SIZE want = child->EstimateSize(room);
    const int main = vertical ? want.cy : want.cx;
    // The main-axis padding counts as fixed space even for share items.
    fixed += (vertical ? pad.top + pad.bottom : pad.left + pad.right) + main;
    if (main == 0) ++shares;
    items.push_back(StackItem{child, pad, want});
  }
  // For n items there are n-1 gaps.
  if (!items.empty()) fixed += gap * static_cast<int>(items.size() - 1);
  // The leftover space is clamped at 0. If fixed sizes overflow the box, share items get zero size
  // and later items spill past the box.
  int rest = std::max(0, boxMain - fixed);
  int cursor = vertical ? box.top : box.left;
  for (const StackItem& item : items) {
    int main = vertical ? item.want.cy : item.want.cx;
    if (main == 0) {
      // Example: a leftover of 100 shared by three items gives 33, then 67/2 = 33, then the last
      // takes the remaining 34, so the shares add up exactly.
      main = shares > 1 ? rest / shares : rest;
      rest -= main;
      --shares;
    }
    const int cross = vertical ? item.want.cx : item.want.cy;
    RECT rc;
    if (vertical) {
      // A zero cross size stretches the item across the box minus its padding.
      const int width = cross > 0 ? cross : boxCross - item.pad.left - item.pad.right;
      rc = RECT{box.left + item.pad.left, cursor + item.pad.top, box.left + item.pad.left + width,
                cursor + item.pad.top + main};
      // The cursor moves past the bottom padding and the gap to the next item's start.
      cursor = rc.bottom + item.pad.bottom + gap;
    } else {
      const int height = cross > 0 ? cross : boxCross - item.pad.top - item.pad.bottom;
      rc = RECT{cursor + item.pad.left, box.top + item.pad.top, cursor + item.pad.left + main,
                box.top + item.pad.top + height};
      cursor = rc.right + item.pad.right + gap;
    }
    item.control->SetPos(rc);
  }
}

}  // namespace

LPCTSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

void CVerticalLayoutUI::SetPos(const RECT& rc) {
  // Calls the control base directly so the plain container's fill layout does not run before the
  // stacking.
  CControlUI::SetPos(rc);
  std::vector<CControlUI*> children = m_items;
  Stack(children, ContentRect(), GetChildPadding(), true, [this](CControlUI* c) { PlaceFloat(c); });
}

LPCTSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

void CHorizontalLayoutUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  std::vector<CControlUI*> children = m_items;
  Stack(children, ContentRect(), GetChildPadding(), false, [this](CControlUI* c) { PlaceFloat(c); });
}

}  // namespace DuiLib
