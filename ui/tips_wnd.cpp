// The tips overlay: covers its parent, shows the panel of a tip, and drags its
// parent along when it is dragged. UI thread only.
#include "ui/tips_wnd.h"

#include "lib_src/duilib/UIDlgBuilder.h"
#include "lib_src/duilib/UIGdiHandles.h"
#include "ui/skinned_window.h"
#include "ui/window_scale.h"

namespace {

const wchar_t kSkinFile[] = L"UITips.xml";
const wchar_t kCloseButton[] = L"TMCClose";
// WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU
constexpr DWORD kOverlayStyle = 0x96C80000;
// The panels the overlay makes, in the order it makes them.
const int kKnownSubTips[] = {kWarningTipsId};

}  // namespace

CTipsWnd::CTipsWnd(WindowOwner* owner) : m_owner(owner) {}

CTipsWnd::~CTipsWnd() {
  m_owner = nullptr;
  for (auto& entry : m_subTips) entry.second.reset();
  if (GetWnd()) Uninitialize();
  m_subTips.clear();
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

bool CTipsWnd::AttachToParent(HWND parent) {
  if (!parent) return false;
  const HWND previous = m_parent;
  // Set first: the window is built at its parent's scale.
  m_parent = parent;
  if (!m_created) {
    Create(parent, L"TipsWnd", kOverlayStyle, WS_EX_WINDOWEDGE);
  } else if (parent != previous) {
    // Hidden first: a visible overlay resized to its new scale would drag
    // its new parent along.
    ::ShowWindow(m_hWnd, SW_HIDE);
    ::SetParent(m_hWnd, parent);
    ApplyWindowScale(m_pm, parent);
  }
  // Also after a failed creation: later calls then act on no window.
  m_created = true;
  ::ShowWindow(m_hWnd, SW_HIDE);
  return true;
}

void CTipsWnd::ShowTips(const std::string& json) {
  if (!m_created) return;
  CoverParent();
  ShowSubTips(json);
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
}

void CTipsWnd::Close() { ::ShowWindow(m_hWnd, SW_HIDE); }

std::shared_ptr<ISubTipsWnd> CTipsWnd::GetSubTips(int id) const {
  const auto it = m_subTips.find(id);
  return it == m_subTips.end() ? nullptr : it->second;
}

void CTipsWnd::CoverParent() {
  RECT rc = {};
  ::GetWindowRect(m_parent, &rc);
  ::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, 0);
  // Minimising the parent under its overlay would leave the overlay alone on
  // the screen; the box stays off for the rest of the run.
  const LONG style = ::GetWindowLongW(m_parent, GWL_STYLE);
  ::SetWindowLongW(m_parent, GWL_STYLE, (style & ~WS_MINIMIZEBOX) | WS_VISIBLE);
}

void CTipsWnd::ShowSubTips(const std::string& json) {
  HideOtherSubTips(kWarningTipsId);
  const auto it = m_subTips.find(kWarningTipsId);
  if (it == m_subTips.end()) return;
  m_currentId = kWarningTipsId;
  if (it->second) it->second->Show(true, json);
}

void CTipsWnd::HideOtherSubTips(int id) {
  for (auto& entry : m_subTips) {
    if (entry.first != id && entry.second) entry.second->Show(false, std::string());
  }
}

LRESULT CTipsWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
    case WM_SHOWWINDOW:
      return 0;
    case WM_SIZE:
      OnSize();
      break;
    case WM_WINDOWPOSCHANGING:
      FollowWithParent(reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    default:
      break;
  }
  LRESULT result = 0;
  if (HandleSkinnedWindowMessage(msg, wParam, lParam, m_hWnd, m_pm, result)) return result;
  return DuiLib::CWindowWnd::HandleMessage(msg, wParam, lParam);
}

LRESULT CTipsWnd::OnCreate() {
  m_pm.Init(m_hWnd);
  // The overlay is forced over its parent's rectangle: it must be drawn at
  // the parent's scale, or its panel would not fit.
  ApplyWindowScale(m_pm, m_parent);
  DuiLib::CDialogBuilder builder;
  m_root = builder.Create(kSkinFile, nullptr, &m_pm);
  m_pm.AttachDialog(m_root);
  m_pm.AddNotifier(this);
  CreateSubTips();
  return 0;
}

void CTipsWnd::CreateSubTips() {
  m_closeButton = m_pm.FindControl(kCloseButton);
  RegisterKnownSubTips();
  const auto& registry = GetSubTipsRegistry();
  for (const int id : kKnownSubTips) {
    if (m_subTips.count(id) != 0) continue;
    const auto factory = registry.find(id);
    if (factory == registry.end()) continue;
    std::shared_ptr<ISubTipsWnd> panel = factory->second();
    if (!panel) continue;
    // Throws bad_weak_ptr when the overlay is not owned by a shared_ptr.
    std::shared_ptr<ITipsWnd> self = shared_from_this();
    panel->Init(self);
    m_subTips[id] = panel;
  }
  CreateWnd(false);
}

void CTipsWnd::OnSize() {
  const SIZE corner = m_pm.GetRoundCorner();
  if (::IsIconic(m_hWnd) || (corner.cx == 0 && corner.cy == 0)) return;
  RECT rc = {};
  ::GetWindowRect(m_hWnd, &rc);
  ::OffsetRect(&rc, -rc.left, -rc.top);
  DuiLib::ScopedRegion region(::CreateRoundRectRgn(0, 0, rc.right + 1, rc.bottom + 1, corner.cx, corner.cy));
  // The window owns the region once it is set.
  if (::SetWindowRgn(m_hWnd, region.get(), TRUE)) static_cast<void>(region.Take());
}

void CTipsWnd::FollowWithParent(const WINDOWPOS* pos) {
  if ((::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_VISIBLE) == 0) return;
  // The corner the overlay is moving to; without a move, where it stands.
  POINT corner = {};
  if (pos && (pos->flags & SWP_NOMOVE) == 0) {
    corner = POINT{pos->x, pos->y};
  } else {
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    corner = POINT{rc.left, rc.top};
  }
  if (corner.x == m_lastCorner.x && corner.y == m_lastCorner.y) return;
  m_lastCorner = corner;
  RECT parent = {};
  ::GetWindowRect(m_parent, &parent);
  ::SetWindowPos(m_parent, nullptr, corner.x, corner.y, parent.right - parent.left,
                 parent.bottom - parent.top, 0);
}

void CTipsWnd::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType == DuiLib::kNotifyClick && msg.pSender && msg.pSender == m_closeButton) {
    CloseAllSubTips();
  }
  for (auto& entry : m_subTips) {
    if (entry.second) entry.second->Notify(msg);
  }
}

void CTipsWnd::CloseAllSubTips() {
  Close();
  for (auto& entry : m_subTips) {
    if (entry.second) entry.second->OnClose();
  }
}
