// The close-confirmation window: asked when the user closes the program
// during a download, it offers to exit or to go on downloading in the
// background with a speed limit, and whether the program starts with
// Windows. The manager holds one; its window is created only on demand.
#pragma once

#include <memory>
#include <string>

#include "app/program_windows.h"
#include "lib_src/duilib/UIlib.h"
#include "ui/close_notify_owner.h"

class WindowOwner;

class CloseNotifyInfoWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CloseNotifyView {
 public:
  // The owner (may be null) outlives the window.
  explicit CloseNotifyInfoWindow(WindowOwner* owner);
  // An owner given by its operations (may be null); it outlives the window.
  explicit CloseNotifyInfoWindow(CloseNotifyOwner* owner);
  ~CloseNotifyInfoWindow() override;

  LPCTSTR GetWindowClassName() const override;
  LPCTSTR GetSuperClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND window) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  // The speed typed by the user when the speed option applies and is
  // chosen; else empty.
  std::wstring GetSpeedLimitText() const;

  // The exit, speed and autorun options apply only when the caller turns
  // them on; the window starts without them.
  void SetDownloadOptionsEnabled(bool enabled) { m_downloadOptions = enabled; }

  DuiLib::CPaintManagerUI& GetPaintManager() { return m_pm; }

 private:
  LRESULT OnCreate();
  LRESULT InitControls();
  void OnSure();
  void BackToMainWindow();

  DuiLib::CPaintManagerUI m_pm;
  DuiLib::CButtonUI* m_sure = nullptr;          // "ButtonUISure"
  DuiLib::CButtonUI* m_cancel = nullptr;        // "ButtonUICancel"
  DuiLib::CEditUI* m_speedEdit = nullptr;       // "EditUISpeed"
  DuiLib::COptionUI* m_speedOption = nullptr;   // "OptionUISpeed"
  DuiLib::COptionUI* m_exitOption = nullptr;    // "OptionUI1"
  DuiLib::COptionUI* m_launchOption = nullptr;  // "OptionUIOnLaunch"
  DuiLib::CButtonUI* m_close = nullptr;         // "ButtonClose"
  DuiLib::CButtonUI* m_min = nullptr;           // "ButtonMin"
  bool m_downloadOptions = false;
  std::unique_ptr<CloseNotifyOwner> m_managerOwner;
  CloseNotifyOwner* m_owner = nullptr;
};

// The speed limit of a typed text: its leading decimal number, or 10 when
// there is none or it is 0.
int32_t SpeedLimitOfText(const std::wstring& text);
