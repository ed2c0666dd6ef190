// CPaintManagerUI: the per-window manager of the kit. It owns the control
// tree, dispatches notifications, lays out and paints the tree into the
// client area, routes mouse and keyboard input to controls, and keeps the
// skin's window figures, fonts, images and DPI scale (UIManager.cpp). Its
// static part is the process set-up (instance, skin source) and the message
// loop (UIManagerProcess.cpp). UI thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib_src/duilib/UIDefine.h"
#include "lib_src/duilib/UIDpi.h"
#include "lib_src/duilib/UIGdiHandles.h"
#include "lib_src/duilib/UIImageCache.h"
#include "lib_src/duilib/UIRender.h"
#include "lib_src/duilib/UIRepaintPacer.h"

namespace DuiLib {

class CControlUI;

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // Process-wide: set-up, pre-message filters and the message loop.
  static void SetInstance(HINSTANCE instance);
  static HINSTANCE GetInstance();
  static void SetResourcePath(LPCTSTR path);
  static const std::wstring& GetResourcePath();
  static void SetResourceZip(LPCTSTR zip);
  static const std::wstring& GetResourceZip();
  // Whether the program has begun its quit: only then does WM_QUIT end the
  // message loop.
  using QuitGate = std::function<bool()>;
  // GetMessageW until a WM_QUIT that comes once quitBegun says so (an
  // earlier one is logged once and ignored); each message not consumed by
  // TranslateMessage goes through ::TranslateMessage and DispatchMessageW.
  // True when the quit ended it, false when GetMessageW failed.
  static bool MessageLoop(const QuitGate& quitBegun);
  static bool TranslateMessage(const LPMSG msg);
  static void AddPreMessageFilter(IMessageFilterUI* filter);
  static void RemovePreMessageFilter(IMessageFilterUI* filter);

  // One window.
  void Init(HWND window);
  HWND GetPaintWindow() const { return m_hWnd; }
  // Takes ownership of the tree; the window is resized to the skin's size.
  bool AttachDialog(CControlUI* root);
  CControlUI* GetRoot() const { return m_root; }

  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(CControlUI* sender, LPCTSTR type, WPARAM wParam = 0, LPARAM lParam = 0);

  CControlUI* FindControl(LPCTSTR name) const;
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* parent, LPCTSTR name) const;

  // True when the message was handled; lRes then holds its result.
  bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  // Window figures of the skin: getters in device pixels.
  RECT GetCaptionRect() const { return m_dpi.Scale(m_rcCaption); }
  void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
  SIZE GetRoundCorner() const { return m_dpi.Scale(m_szRoundCorner); }
  void SetRoundCorner(const SIZE& size) { m_szRoundCorner = size; }
  SIZE GetInitSize() const { return m_dpi.Scale(m_szInitSize); }
  void SetInitSize(const SIZE& size) { m_szInitSize = size; }

  CDPI* GetDPIObj() { return &m_dpi; }
  const CDPI* GetDPIObj() const { return &m_dpi; }
  // 96 is 100 %; the window takes the skin's size at the new scale.
  void SetDPI(int dpi);
  void SetScale(int percent);

  // Fonts of the skin, sizes in 100 % pixels; id -1 is the default font.
  void AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
               bool isDefault);
  HFONT GetFont(int id);
  // An image of the skin source, or a picture file on disk that the
  // program names; see CImageCache.
  Gdiplus::Bitmap* GetImage(const std::wstring& name) { return m_images.SkinImage(name); }
  Gdiplus::Bitmap* GetImageFile(const std::wstring& path) { return m_images.FileImage(path); }

  CControlUI* GetFocus() const { return m_focus; }
  void SetFocus(CControlUI* control);
  CControlUI* GetHotControl() const { return m_hot; }
  CControlUI* GetPushedControl() const { return m_pushed; }
  HWND GetToolTipWindow() const { return m_toolTip; }

  void NeedUpdate();
  // True until the next paint lays the whole tree out.
  bool IsLayoutPending() const { return m_updateNeeded; }
  // Repaints are spaced by the pacer: a burst of changes is painted about
  // ten times a second.
  void Invalidate();
  void Invalidate(const RECT& rc);
  CRepaintPacer& GetRepaintPacer() { return m_pacer; }
  // Lays the tree out in the client area (without a window: the skin's size).
  void UpdateLayout();
  // Lays the tree out in rc and draws it into dc.
  void RenderTo(HDC dc, const RECT& rc);

  // Called by controls leaving the tree or being hidden.
  void ReapObjects(CControlUI* control);
  void AddDelayedCleanup(CControlUI* control);

  // Held while the kit calls out to handlers: controls removed meanwhile are
  // deleted only when the outermost scope ends.
  class DispatchScope {
   public:
    explicit DispatchScope(CPaintManagerUI* manager);
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

   private:
    CPaintManagerUI* m_manager;
  };

 private:
  struct FontInfo {
    std::wstring face;
    int size = 12;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    ScopedFont handle;
  };

  RECT LayoutRect() const;
  void Paint();
  void RenderPart(HDC dc, const RECT& client, const RECT& part);
  void OnMouseMove(POINT pt);
  void OnMouseLeave();
  void OnButtonDown(POINT pt);
  void OnButtonUp(POINT pt);
  bool OnSetCursor();
  bool OnKey(UIEvent type, WPARAM wParam, LPARAM lParam);
  void ShowToolTip(POINT pt);
  void HideToolTip();
  void TrackMouse();
  void SetHot(CControlUI* control, POINT pt);
  void FitWindowToSkin();
  void FlushDelayedCleanup();
  HBITMAP BackBuffer(HDC dc, const RECT& client);

  HWND m_hWnd = nullptr;
  CControlUI* m_root = nullptr;
  CControlUI* m_hot = nullptr;
  CControlUI* m_pushed = nullptr;
  CControlUI* m_focus = nullptr;
  std::vector<INotifyUI*> m_notifiers;
  std::vector<CControlUI*> m_delayedCleanup;
  int m_dispatchDepth = 0;
  bool m_updateNeeded = true;
  bool m_mouseTracking = false;
  RECT m_rcLaidOut = {0, 0, 0, 0};
  RECT m_rcCaption = {0, 0, 0, 0};
  SIZE m_szRoundCorner = {0, 0};
  SIZE m_szInitSize = {0, 0};
  CDPI m_dpi;
  std::map<int, FontInfo> m_fonts;
  int m_defaultFont = -1;
  CImageCache m_images;
  HWND m_toolTip = nullptr;
  CControlUI* m_toolTipOwner = nullptr;
  std::wstring m_toolTipText;
  CRepaintPacer m_pacer;
  // Kept between paints: ten paints a second would otherwise make a DC and
  // make and zero a bitmap of the whole window each time.
  ScopedBitmap m_backBuffer;
  SIZE m_backBufferSize = {0, 0};
  std::unique_ptr<ScopedMemoryDC> m_backDC;
};

}  // namespace DuiLib
