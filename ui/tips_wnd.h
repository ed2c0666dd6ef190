// CTipsWnd: a skinned overlay that lies exactly over its parent (the main
// window) and shows one tips panel at a time; dragging it drags the parent.
// The object must be owned by a std::shared_ptr before AttachToParent: the
// panels hold a shared pointer to it. UI thread only.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "app/program_windows.h"
#include "app/vorn_wnd_msg_processor.h"
#include "bus/control_base.h"
#include "lib_src/duilib/UIBase.h"
#include "lib_src/duilib/UIControl.h"
#include "lib_src/duilib/UIManager.h"
#include "ui/sub_tips_wnd.h"

class WindowOwner;

class CTipsWnd : public DuiLib::CWindowWnd,
                 public VornWndMsgProcessor,
                 public DuiLib::INotifyUI,
                 public ITipsWnd,
                 public TipsView,
                 public control_base,
                 public std::enable_shared_from_this<CTipsWnd> {
 public:
  explicit CTipsWnd(WindowOwner* owner);
  ~CTipsWnd() override;

  // Creates the window on first use (hidden, owned by parent); later calls
  // re-parent it when the parent changed. false for a null parent.
  bool AttachToParent(HWND parent) override;
  // Covers the parent and shows the warning panel with the JSON text of a
  // WarningTipsInfo. Does nothing before a successful AttachToParent.
  void ShowTips(const std::string& json) override;
  HWND GetTipsHandle() const override { return GetHWND(); }
  // The kit's close: posts WM_CLOSE, which destroys the window. (Close()
  // from ITipsWnd only hides it.)
  void CloseWindow() { DuiLib::CWindowWnd::Close(); }

  // ITipsWnd
  DuiLib::CPaintManagerUI* GetPaintManager() override { return &m_pm; }
  void Close() override;

  // CWindowWnd
  LPCTSTR GetWindowClassName() const override { return L"CTipsWnd"; }
  UINT GetClassStyle() const override { return 0; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND) override {}

  // INotifyUI
  void Notify(DuiLib::TNotifyUI& msg) override;

  // VornWndMsgProcessor: the hidden window serves no purpose.
  void OnRecvWndMsg(HWND, UINT, WPARAM, LPARAM) override {}

  HWND GetParentWnd() const { return m_parent; }
  int GetCurrentId() const { return m_currentId; }
  std::shared_ptr<ISubTipsWnd> GetSubTips(int id) const;

 private:
  LRESULT OnCreate();
  void CreateSubTips();
  void CoverParent();
  void ShowSubTips(const std::string& json);
  void HideOtherSubTips(int id);
  void OnSize();
  void FollowWithParent(const WINDOWPOS* pos);
  void CloseAllSubTips();

  DuiLib::CControlUI* m_root = nullptr;
  DuiLib::CControlUI* m_closeButton = nullptr;
  bool m_created = false;
  DuiLib::CPaintManagerUI m_pm;
  WindowOwner* m_owner;
  HWND m_parent = nullptr;
  int m_currentId = 0;
  std::map<int, std::shared_ptr<ISubTipsWnd>> m_subTips;
  // The corner the parent was last moved to.
  POINT m_lastCorner = {0, 0};
};
