// The panel shown while a login is in progress.
#pragma once

#include <memory>

#include "ui/sub_wnd.h"

class CLogining : public ISubWnd, public std::enable_shared_from_this<CLogining> {
 public:
  void Init(std::shared_ptr<ISubWndHost> host) override;
  // The text is not read.
  void Show(bool visible, const std::string& json) override;

 private:
  std::weak_ptr<ISubWndHost> m_host;
  DuiLib::CControlUI* m_panel = nullptr;  // "LoginingCtn"
};

std::shared_ptr<ISubWnd> CreateLogining();
