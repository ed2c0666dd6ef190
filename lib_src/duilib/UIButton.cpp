// Buttons and options: state tracking from mouse events and state images.
#include "lib_src/duilib/UIButton.h"

#include <vector>

#include "lib_src/duilib/UIAttr.h"
#include "lib_src/duilib/UIManager.h"
#include "lib_src/duilib/UIRender.h"

namespace DuiLib {

// Replaces the inherited text style with centred single-line text; the align and valign attributes
// can still change it later.
CButtonUI::CButtonUI() { m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

LPCTSTR CButtonUI::GetClass() const { return L"ButtonUI"; }

void CButtonUI::SetNormalImage(const std::wstring& image) {
  m_normalImage = image;
  Invalidate();
}

void CButtonUI::SetHotImage(const std::wstring& image) {
  m_hotImage = image;
  Invalidate();
}

void CButtonUI::SetPushedImage(const std::wstring& image) {
  m_pushedImage = image;
  Invalidate();
}

void CButtonUI::SetDisabledImage(const std::wstring& image) {
  m_disabledImage = image;
  Invalidate();
}

void CButtonUI::DoEvent(TEventUI& event) {
  switch (event.type) {
    case UIEvent::kMouseEnter:
      m_hot = true;
      Invalidate();
      break;
    case UIEvent::kMouseLeave:
      m_hot = false;
      Invalidate();
      break;
    case UIEvent::kButtonDown:
      // A press on a disabled button leaves m_pushed false, so the matching button-up can never
      // produce a click.
      m_pushed = IsEnabled();
      Invalidate();
      break;
    case UIEvent::kButtonUp: {
      // The pushed state is read before it is cleared. A click needs three things: the press
      // started on this button, the button is still enabled, and the release lands inside its
      // rectangle. Releasing outside cancels the click.
      const bool wasPushed = m_pushed;
      m_pushed = false;
      Invalidate();
      if (wasPushed && IsEnabled() && ::PtInRect(&m_rcItem, event.ptMouse)) Activate();
      break;
    }
    default:
      // Every other event type is left to the label base class.
      CLabelUI::DoEvent(event);
  }
}

void CButtonUI::Activate() { Notify(kNotifyClick); }

// Image priority is disabled, then pushed (only while the mouse is still over the button), then
// hot, then normal. An empty state image falls back to the normal one. For example, after pressing
// and dragging off, m_hot is false, so the normal image shows.
void CButtonUI::PaintStatusImage(HDC dc) {
  const std::wstring* image = &m_normalImage;
  if (!IsEnabled()) {
    if (!m_disabledImage.empty()) image = &m_disabledImage;
  } else if (m_pushed && m_hot && !m_pushedImage.empty()) {
    image = &m_pushedImage;
  } else if (m_hot && !m_hotImage.empty()) {
    image = &m_hotImage;
  }
  // Nothing is drawn when the chosen image, including the normal fallback, is empty.
  if (!image->empty()) CRenderEngine::DrawImage(dc, GetImage(*image), m_rcItem);
}

void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Names are compared in lower case, but unknown names go to the label with their original
  // spelling.
  const std::wstring key = ToLower(name);
  if (key == L"normalimage") {
    SetNormalImage(value);
  } else if (key == L"hotimage") {
    SetHotImage(value);
  } else if (key == L"pushedimage") {
    SetPushedImage(value);
  } else if (key == L"disabledimage") {
    SetDisabledImage(value);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

LPCTSTR COptionUI::GetClass() const { return L"OptionUI"; }

void COptionUI::Selected(bool selected, bool triggerEvent) {
  // An unchanged state returns at once, with no repaint and no notification. This is also what
  // ends the recursion from the group walk below.
  if (m_selected == selected) return;
  // The scope stays open over the state change, the group walk and every notification this call
  // raises.
  CPaintManagerUI::DispatchScope scope(m_manager);
  m_selected = selected;
  Invalidate();
  // Only selecting clears other options; unselecting can leave a group with none selected. The
  // walk starts at the root, so a group name spans the whole window, not one container.
  if (selected && !m_group.empty() && m_manager && m_manager->GetRoot()) {
    std::vector<CControlUI*> all;
    m_manager->GetRoot()->AppendTree(all);
    for (CControlUI* control : all) {
      auto* other = dynamic_cast<COptionUI*>(control);
      // Each cleared option recurses with the same trigger flag, so its selectchanged is sent
      // before this option's own.
      if (other && other != this && other->m_group == m_group) other->Selected(false, triggerEvent);
    }
  }
  if (triggerEvent) Notify(kNotifySelectChanged);
}

void COptionUI::Activate() {
  // A grouped option is a radio button: clicking the selected one keeps it.
  if (m_group.empty()) {
    // An ungrouped option toggles like a check box.
    Selected(!m_selected);
  } else {
    // For a grouped option that is already selected, this call returns early without notifying.
    Selected(true);
  }
  // The click notification always follows any selectchanged notification.
  CButtonUI::Activate();
}

void COptionUI::SetSelectedImage(const std::wstring& image) {
  m_selectedImage = image;
  Invalidate();
}

void COptionUI::PaintStatusImage(HDC dc) {
  // The selected image is shown only while enabled; a disabled selected option uses the button's
  // disabled or normal image.
  if (m_selected && !m_selectedImage.empty() && IsEnabled()) {
    CRenderEngine::DrawImage(dc, GetImage(m_selectedImage), m_rcItem);
    return;
  }
  CButtonUI::PaintStatusImage(dc);
}

void COptionUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  const std::wstring key = ToLower(name);
  if (key == L"group") {
    SetGroup(value);
  } else if (key == L"selected") {
    // Sets the state without notifying, but selecting still clears same-group options reachable
    // from the manager's root.
    Selected(ParseBool(value), false);
  } else if (key == L"selectedimage") {
    SetSelectedImage(value);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

}  // namespace DuiLib
