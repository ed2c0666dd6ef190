// CWarningTips: the tips overlay's warning panel (id 1): a title, a text and
// two optional buttons whose actions are broadcast as i_broadcast_tips_wnd_msg.
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "bus/control_base.h"
#include "lib_src/duilib/UIControl.h"
#include "ui/sub_tips_wnd.h"

// Only referred to by reference here; its fields are read in the source file.
class WarningTipsInfo;

class CWarningTips : public std::enable_shared_from_this<CWarningTips>,
                     public control_base,
                     public ISubTipsWnd {
 public:
  static const wchar_t kDefaultTitle[];
  static const wchar_t kDefaultContent[];

  // The panel does nothing until Init finds its controls.
  CWarningTips() = default;

  void Init(std::shared_ptr<ITipsWnd> tips) override;
  void Show(bool show, const std::string& json) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void OnClose() override {}

  // What the panel shows, for tests.
  const std::wstring& GetTitle() const { return m_title; }
  const std::wstring& GetContent() const { return m_content; }
  bool IsCancelVisible() const { return m_cancelVisible; }
  bool CancelCloses() const { return m_cancelCloses; }
  bool IsOkVisible() const { return m_okVisible; }
  bool OkCloses() const { return m_okCloses; }
  const std::string& GetCancelAction() const { return m_cancelAction; }
  const std::string& GetOkAction() const { return m_okAction; }

 private:
  void ResetDefaults();
  void ApplyTipsInfo(const WarningTipsInfo& info);
  void UpdateControls();
  void OnClickCancel();
  void OnClickOk();
  void SendAction(const std::string& action, bool closes);

  // Weak, so the panel never keeps the tips window alive; SendAction closes through it only while
  // that window still exists.
  std::weak_ptr<ITipsWnd> m_tips;
  // Controls found by name in the tips window's skin at Init. Each stays null when there was no
  // paint manager or no control of that name.
  DuiLib::CControlUI* m_container = nullptr;
  DuiLib::CControlUI* m_titleLabel = nullptr;
  DuiLib::CControlUI* m_contentLabel = nullptr;
  DuiLib::CControlUI* m_cancelButton = nullptr;
  DuiLib::CControlUI* m_okButton = nullptr;
  std::wstring m_title;
  std::wstring m_content;
  // These match ResetDefaults. Each Show resets them and then takes them from the button
  // parameter's "visible" and "close_wnd" integers.
  bool m_cancelVisible = false;
  bool m_cancelCloses = true;
  bool m_okVisible = false;
  bool m_okCloses = true;
  // The whole parameter text is what a click broadcasts. An empty one means the button sends
  // nothing.
  std::string m_cancelAction;
  std::string m_okAction;
};

// Makes a warning panel under shared ownership.
std::shared_ptr<ISubTipsWnd> CreateWarningTips();
