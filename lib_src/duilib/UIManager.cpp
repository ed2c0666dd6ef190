// CPaintManagerUI, the part of one window: tree ownership, notification
// dispatch, layout, painting and input routing. UI thread only.
#include "lib_src/duilib/UIManager.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "lib_src/duilib/UIControl.h"

namespace DuiLib {
namespace {

// The slot of the font built from the system GUI font; AddFont never overwrites it.
constexpr int kFallbackFontId = -1;
constexpr int kToolTipId = 1;
// The tooltip shows this many pixels below the hover point.
constexpr int kToolTipOffsetY = 20;
constexpr int kToolTipMaxWidth = 400;

// A control counts as within itself; a null control is within nothing.
bool IsWithin(CControlUI* control, CControlUI* ancestor) {
  for (CControlUI* c = control; c; c = c->GetParent()) {
    if (c == ancestor) return true;
  }
  return false;
}

POINT PointFromLParam(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

// Scopes nest through a shared depth count, and only the outermost one deletes the deferred
// controls, when it ends.
CPaintManagerUI::DispatchScope::DispatchScope(CPaintManagerUI* manager) : m_manager(manager) {
  if (m_manager) ++m_manager->m_dispatchDepth;
}

CPaintManagerUI::DispatchScope::~DispatchScope() {
  if (m_manager && --m_manager->m_dispatchDepth == 0) m_manager->FlushDelayedCleanup();
}

// The fallback font takes the face of the system's default GUI font at 12 pixels at 100 % scale,
// so GetFont always has a font to return.
CPaintManagerUI::CPaintManagerUI() {
  LOGFONTW lf = {};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  FontInfo& fallback = m_fonts[kFallbackFontId];
  fallback.face = lf.lfFaceName;
  fallback.size = 12;
}

CPaintManagerUI::~CPaintManagerUI() {
  // The depth is raised while the tree is deleted, so controls handed to AddDelayedCleanup during
  // that deletion are queued rather than deleted in the middle of it. The flush then deletes them.
  ++m_dispatchDepth;
  delete m_root;
  m_root = nullptr;
  --m_dispatchDepth;
  FlushDelayedCleanup();
  if (m_toolTip && ::IsWindow(m_toolTip)) ::DestroyWindow(m_toolTip);
}

void CPaintManagerUI::Init(HWND window) {
  m_hWnd = window;
  m_pacer.SetWindow(window);
  NeedUpdate();
}

// The old tree is first cut loose from the hot, pushed, focus and tooltip pointers. It is then
// deleted at once, or after the outermost dispatch ends if a handler is running, so a notify
// handler can replace the dialog without deleting itself under its own call.
bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  HideToolTip();
  if (m_root) {
    CControlUI* old = m_root;
    m_root = nullptr;
    ReapObjects(old);
    AddDelayedCleanup(old);
  }
  m_root = root;
  root->SetManager(this, nullptr);
  FitWindowToSkin();
  NeedUpdate();
  return true;
}

// Nothing is resized until there is a window and the skin gives a positive size.
void CPaintManagerUI::FitWindowToSkin() {
  const SIZE size = GetInitSize();
  if (!m_hWnd || size.cx <= 0 || size.cy <= 0) return;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  // Null and duplicate notifiers are refused, so each notifier gets a message at most once.
  if (!notifier || std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end()) {
    return false;
  }
  m_notifiers.push_back(notifier);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  auto it = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
  if (it == m_notifiers.end()) return false;
  m_notifiers.erase(it);
  return true;
}

void CPaintManagerUI::SendNotify(CControlUI* sender, LPCTSTR type, WPARAM wParam, LPARAM lParam) {
  // Controls removed by handlers while this runs are deleted only after the notification is
  // finished. ptMouse is the cursor at send time, in client coordinates.
  DispatchScope scope(this);
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = sender;
  msg.dwTimestamp = ::GetTickCount();
  msg.wParam = wParam;
  msg.lParam = lParam;
  ::GetCursorPos(&msg.ptMouse);
  if (m_hWnd) ::ScreenToClient(m_hWnd, &msg.ptMouse);
  // A handler may add or remove notifiers: walk a copy, skip the removed.
  const std::vector<INotifyUI*> notifiers = m_notifiers;
  // A notifier added by a handler is not in the copy, so it first hears the next message.
  for (INotifyUI* notifier : notifiers) {
    if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end()) continue;
    notifier->Notify(msg);
  }
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR name) const {
  return m_root && name ? m_root->FindControlByName(name) : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (!m_root) return nullptr;
  // A pending layout is done before the hit test, so it sees where controls will be drawn.
  if (m_updateNeeded) const_cast<CPaintManagerUI*>(this)->UpdateLayout();
  return m_root->FindControlAt(pt);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, LPCTSTR name) const {
  return parent && name ? parent->FindControlByName(name) : nullptr;
}

RECT CPaintManagerUI::LayoutRect() const {
  RECT rc = {0, 0, 0, 0};
  if (m_hWnd) {
    ::GetClientRect(m_hWnd, &rc);
  } else {
    const SIZE size = GetInitSize();
    rc.right = size.cx;
    rc.bottom = size.cy;
  }
  return rc;
}

// The whole window is invalidated, because the layout may move any control.
void CPaintManagerUI::NeedUpdate() {
  m_updateNeeded = true;
  Invalidate();
}

void CPaintManagerUI::Invalidate() { m_pacer.Invalidate(nullptr); }

void CPaintManagerUI::Invalidate(const RECT& rc) {
  // A pending layout may move the control: then the whole window is redrawn.
  m_pacer.Invalidate(m_updateNeeded ? nullptr : &rc);
}

// The laid-out rectangle is recorded so RenderPart can skip laying out again while the client size
// stays the same.
void CPaintManagerUI::UpdateLayout() {
  const RECT rc = LayoutRect();
  if (m_root) m_root->SetPos(rc);
  m_rcLaidOut = rc;
  m_updateNeeded = false;
}

void CPaintManagerUI::RenderTo(HDC dc, const RECT& rc) { RenderPart(dc, rc, rc); }

void CPaintManagerUI::RenderPart(HDC dc, const RECT& client, const RECT& part) {
  if (!m_root) return;
  DispatchScope scope(this);
  // The tree is laid out again when a layout is pending or the client rectangle has changed; only
  // the part is drawn.
  if (m_updateNeeded || !::EqualRect(&client, &m_rcLaidOut)) {
    m_root->SetPos(client);
    m_rcLaidOut = client;
    m_updateNeeded = false;
  }
  m_root->DoPaint(dc, part);
}

void CPaintManagerUI::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  if (dc && !::IsRectEmpty(&client)) {
    // Drawn off screen first: the window never shows a half-drawn tree.
    HBITMAP bitmap = BackBuffer(dc, client);
    // The memory DC is made on the first paint that reaches here and then kept for the life of the
    // manager.
    if (!m_backDC) m_backDC.reset(new ScopedMemoryDC(dc));
    const ScopedMemoryDC& memory = *m_backDC;
    if (memory.is_valid() && bitmap) {
      ScopedSelect select(memory.get(), bitmap);
      // Only the invalid part is drawn: a changed figure costs its own area.
      // It starts clear, as a new bitmap would.
      const int saved = ::SaveDC(memory.get());
      ::IntersectClipRect(memory.get(), ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
      ::PatBlt(memory.get(), ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, BLACKNESS);
      RenderPart(memory.get(), client, ps.rcPaint);
      ::RestoreDC(memory.get(), saved);
      ::BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, memory.get(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    }
  }
  ::EndPaint(m_hWnd, &ps);
  // The pacer is told after EndPaint, whether or not anything was drawn.
  m_pacer.OnPainted();
}

// The bitmap is remade only when the client size changes; the client rectangle starts at 0,0, so
// right and bottom are its width and height. When creation fails the size is reset to 0 so the
// next paint tries again.
HBITMAP CPaintManagerUI::BackBuffer(HDC dc, const RECT& client) {
  if (!m_backBuffer.is_valid() || m_backBufferSize.cx != client.right ||
      m_backBufferSize.cy != client.bottom) {
    void* bits = nullptr;
    m_backBuffer = CreateDib32(dc, client.right, client.bottom, &bits);
    m_backBufferSize = m_backBuffer.is_valid() ? SIZE{client.right, client.bottom} : SIZE{0, 0};
  }
  return m_backBuffer.get();
}

// A false return leaves the message to the window's own handling; some cases act and still return
// false so that default handling runs as well.
bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (!m_hWnd) return false;
  DispatchScope scope(this);
  switch (msg) {
    case WM_PAINT:
      m_pacer.OnPaintMessage();
      if (!m_root) return false;
      Paint();
      lRes = 0;
      return true;
    case WM_PRINTCLIENT: {
      if (!m_root) return false;
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      RenderTo(reinterpret_cast<HDC>(wParam), client);
      lRes = 0;
      return true;
    }
    case WM_ERASEBKGND:
      if (!m_root) return false;
      // The background is reported as erased, so it is never cleared before the back buffer is
      // copied over it.
      lRes = 1;
      return true;
    case WM_SIZE:
      NeedUpdate();
      return false;
    case WM_TIMER:
      if (!m_pacer.OnTimer(wParam)) return false;
      lRes = 0;
      return true;
    case WM_MOUSEMOVE:
      OnMouseMove(PointFromLParam(lParam));
      return false;
    case WM_MOUSELEAVE:
      m_mouseTracking = false;
      OnMouseLeave();
      return false;
    case WM_MOUSEHOVER:
      ShowToolTip(PointFromLParam(lParam));
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnButtonDown(PointFromLParam(lParam));
      lRes = 0;
      return true;
    case WM_LBUTTONUP:
      OnButtonUp(PointFromLParam(lParam));
      lRes = 0;
      return true;
    case WM_CAPTURECHANGED:
      // When capture goes to another window, the pushed control still gets its button-up, at a
      // point off the window, so a test that the release lies inside the control fails.
      if (m_pushed && reinterpret_cast<HWND>(lParam) != m_hWnd) {
        CControlUI* pushed = m_pushed;
        m_pushed = nullptr;
        TEventUI event{UIEvent::kButtonUp, pushed, POINT{-32768, -32768}, 0, 0};
        pushed->DoEvent(event);
      }
      return false;
    case WM_SETCURSOR:
      // The cursor is set only over the client area, and only when OnSetCursor chose one.
      if (LOWORD(lParam) != HTCLIENT || !OnSetCursor()) return false;
      lRes = TRUE;
      return true;
    case WM_CHAR:
      if (!OnKey(UIEvent::kChar, wParam, lParam)) return false;
      lRes = 0;
      return true;
    case WM_KEYDOWN:
      if (!OnKey(UIEvent::kKeyDown, wParam, lParam)) return false;
      lRes = 0;
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      return false;
    case WM_DESTROY:
      HideToolTip();
      return false;
    default:
      return false;
  }
}

// Tracking is marked active only when the request succeeds, so the next mouse move asks again.
void CPaintManagerUI::TrackMouse() {
  TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, HOVER_DEFAULT};
  if (::TrackMouseEvent(&tme)) m_mouseTracking = true;
}

// The old hot control gets its leave before the new one gets its enter, and tracking is asked for
// again after each change.
void CPaintManagerUI::SetHot(CControlUI* control, POINT pt) {
  if (control == m_hot) return;
  CControlUI* old = m_hot;
  m_hot = control;
  HideToolTip();
  if (old) {
    TEventUI leave{UIEvent::kMouseLeave, old, pt, 0, 0};
    old->DoEvent(leave);
  }
  if (m_hot) {
    TEventUI enter{UIEvent::kMouseEnter, m_hot, pt, 0, 0};
    m_hot->DoEvent(enter);
  }
  TrackMouse();
}

void CPaintManagerUI::OnMouseMove(POINT pt) {
  if (!m_mouseTracking) TrackMouse();
  SetHot(FindControl(pt), pt);
}

void CPaintManagerUI::OnMouseLeave() {
  HideToolTip();
  // While a control is pushed, it stays hot after the mouse leaves the window.
  if (!m_pushed) SetHot(nullptr, POINT{-1, -1});
}

// The order is window focus, hot control, control focus, then capture and the button-down event. A
// click on no control or a disabled one clears control focus and pushes nothing.
void CPaintManagerUI::OnButtonDown(POINT pt) {
  HideToolTip();
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  CControlUI* control = FindControl(pt);
  SetHot(control, pt);
  if (!control || !control->IsEnabled()) {
    SetFocus(nullptr);
    return;
  }
  SetFocus(control->IsFocusable() ? control : nullptr);
  // A focus handler may have taken the control out of the tree.
  if (control->GetManager() != this) return;
  m_pushed = control;
  ::SetCapture(m_hWnd);
  TEventUI event{UIEvent::kButtonDown, control, pt, 0, 0};
  control->DoEvent(event);
}

// The button-up goes to the control that was pressed, wherever the release happens; pt tells the
// control where it was.
void CPaintManagerUI::OnButtonUp(POINT pt) {
  CControlUI* control = m_pushed;
  m_pushed = nullptr;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (!control) return;
  TEventUI event{UIEvent::kButtonUp, control, pt, 0, 0};
  control->DoEvent(event);
}

bool CPaintManagerUI::OnSetCursor() {
  POINT pt;
  ::GetCursorPos(&pt);
  ::ScreenToClient(m_hWnd, &pt);
  CControlUI* control = FindControl(pt);
  if (!control || !control->IsFocusable() || !control->IsEnabled()) return false;
  ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
  return true;
}

bool CPaintManagerUI::OnKey(UIEvent type, WPARAM wParam, LPARAM lParam) {
  // Keys are left to the window's default handling when no focusable control has focus.
  if (!m_focus || !m_focus->IsFocusable()) return false;
  TEventUI event{type, m_focus, POINT{0, 0}, wParam, lParam};
  m_focus->DoEvent(event);
  return true;
}

// The old control gets its kill-focus event and notification first. If a handler moves focus
// elsewhere meanwhile, the set-focus event and notification for this control are skipped.
void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == m_focus) return;
  if (control && m_hWnd && ::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  CControlUI* old = m_focus;
  m_focus = control;
  if (old) {
    TEventUI event{UIEvent::kKillFocus, old, POINT{0, 0}, 0, 0};
    old->DoEvent(event);
    SendNotify(old, kNotifyKillFocus);
  }
  if (m_focus == control && control) {
    TEventUI event{UIEvent::kSetFocus, control, POINT{0, 0}, 0, 0};
    control->DoEvent(event);
    SendNotify(control, kNotifySetFocus);
  }
  Invalidate();
}

void CPaintManagerUI::ShowToolTip(POINT pt) {
  // A hover message ends the tracking request, so it is made again here.
  m_mouseTracking = false;  // hover ends the tracking request
  TrackMouse();
  CControlUI* control = m_hot;
  if (!control || control->GetToolTip().empty()) return;
  // The tooltip window and its single tracked tool are made on first use and reused after that.
  if (!m_toolTip) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    m_toolTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, GetInstance(), nullptr);
    if (!m_toolTip) return;
    TOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = m_hWnd;
    ti.uId = kToolTipId;
    ti.lpszText = const_cast<LPWSTR>(L"");
    ::SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    ::SendMessageW(m_toolTip, TTM_SETMAXTIPWIDTH, 0, kToolTipMaxWidth);
  }
  // The tool info points into m_toolTipText, so that member holds the text buffer for as long as
  // the tooltip shows it.
  m_toolTipText = control->GetToolTip();
  m_toolTipOwner = control;
  TOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = m_hWnd;
  ti.uId = kToolTipId;
  ti.lpszText = &m_toolTipText[0];
  ::SendMessageW(m_toolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  // The tracked position is in screen coordinates, kToolTipOffsetY pixels below the hover point.
  POINT screen = pt;
  ::ClientToScreen(m_hWnd, &screen);
  ::SendMessageW(m_toolTip, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y + kToolTipOffsetY));
  ::SendMessageW(m_toolTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

void CPaintManagerUI::HideToolTip() {
  // The tip is hidden only when one is showing for a control; clearing the owner makes a second
  // call do nothing.
  if (!m_toolTip || !m_toolTipOwner) return;
  m_toolTipOwner = nullptr;
  TOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = m_hWnd;
  ti.uId = kToolTipId;
  ::SendMessageW(m_toolTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
}

void CPaintManagerUI::SetDPI(int dpi) {
  CDPI scaled;
  scaled.SetDPI(dpi);
  SetScale(scaled.GetScale());
}

// The font handles are dropped and remade at the new scale the next time GetFont asks for them.
void CPaintManagerUI::SetScale(int percent) {
  m_dpi.SetScale(percent);
  for (auto& font : m_fonts) font.second.handle.reset();
  FitWindowToSkin();
  NeedUpdate();
}

void CPaintManagerUI::AddFont(int id, const std::wstring& face, int size, bool bold, bool underline,
                              bool italic, bool isDefault) {
  // Id -1 cannot be replaced. A size of 0 or less becomes 12. The first font added becomes the
  // default unless a later one is marked default. Adding an id again replaces it and drops its old
  // handle.
  if (id == kFallbackFontId) return;
  FontInfo& info = m_fonts[id];
  info.face = face;
  info.size = size > 0 ? size : 12;
  info.bold = bold;
  info.underline = underline;
  info.italic = italic;
  info.handle.reset();
  if (isDefault || m_defaultFont < 0) m_defaultFont = id;
}

// The lookup goes: the id, then the default font, then the fallback. Id -1 goes to the default
// first. Example: with fonts 2 (default) and 5, GetFont(7) gives font 2, and with no fonts added
// it gives the fallback. The negative height asks for a character height of the scaled size in
// pixels.
HFONT CPaintManagerUI::GetFont(int id) {
  auto it = m_fonts.find(id);
  if (it == m_fonts.end() || id == kFallbackFontId) it = m_fonts.find(m_defaultFont);
  if (it == m_fonts.end()) it = m_fonts.find(kFallbackFontId);
  FontInfo& info = it->second;
  if (!info.handle.is_valid()) {
    info.handle.reset(::CreateFontW(-m_dpi.Scale(info.size), 0, 0, 0, info.bold ? FW_BOLD : FW_NORMAL,
                                    info.italic, info.underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                    info.face.c_str()));
  }
  return info.handle.get();
}

// Hot, pushed, focus and tooltip pointers into the subtree are cleared, and capture held for a
// pushed control inside it is released.
void CPaintManagerUI::ReapObjects(CControlUI* control) {
  if (!control) return;
  if (IsWithin(m_hot, control)) m_hot = nullptr;
  if (IsWithin(m_pushed, control)) {
    m_pushed = nullptr;
    if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
  if (IsWithin(m_focus, control)) m_focus = nullptr;
  if (IsWithin(m_toolTipOwner, control)) HideToolTip();
}

// The control leaves the manager at once; it is deleted now when no dispatch is running, or else
// queued until the outermost scope ends.
void CPaintManagerUI::AddDelayedCleanup(CControlUI* control) {
  if (!control) return;
  control->SetManager(nullptr, nullptr);
  if (m_dispatchDepth == 0) {
    delete control;
  } else {
    m_delayedCleanup.push_back(control);
  }
}

void CPaintManagerUI::FlushDelayedCleanup() {
  // Deleting controls may queue more controls; swapping takes the current batch out, so the loop
  // runs until no round adds any.
  while (!m_delayedCleanup.empty()) {
    std::vector<CControlUI*> doomed;
    doomed.swap(m_delayedCleanup);
    for (CControlUI* control : doomed) delete control;
  }
}

}  // namespace DuiLib
