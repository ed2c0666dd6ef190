// Shared kit types: the notification record and interfaces, the internal
// mouse/keyboard event record and the notification type texts.
#pragma once

#include <windows.h>

#include <string>

namespace DuiLib {

class CControlUI;

// Type texts of the notifications the kit raises.
extern const wchar_t kNotifyClick[];
extern const wchar_t kNotifySelectChanged[];
extern const wchar_t kNotifyTextChanged[];
extern const wchar_t kNotifySetFocus[];
extern const wchar_t kNotifyKillFocus[];
extern const wchar_t kNotifyItemSelect[];

struct TNotifyUI {
  std::wstring sType;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse = {0, 0};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;

 protected:
  ~INotifyUI() = default;
};

// Offered each message of the loop before TranslateMessage; returning true
// consumes it.
class IMessageFilterUI {
 public:
  virtual bool PreMessage(const MSG& msg) = 0;

 protected:
  ~IMessageFilterUI() = default;
};

enum class UIEvent {
  kMouseEnter,
  kMouseLeave,
  kMouseMove,
  kButtonDown,
  kButtonUp,
  kSetFocus,
  kKillFocus,
  kChar,
  kKeyDown,
  kSetCursor,
};

struct TEventUI {
  UIEvent type = UIEvent::kMouseMove;
  CControlUI* pSender = nullptr;
  POINT ptMouse = {0, 0};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

}  // namespace DuiLib
