// CPaintManagerUI, the process-wide part: the instance and skin source
// every window reads, the pre-message filters and the message loop. UI
// thread only.
#include "lib_src/duilib/UIManager.h"

#include <algorithm>
#include <vector>

#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIResource.h"

namespace DuiLib {
namespace {

std::vector<IMessageFilterUI*>& PreMessageFilters() {
  static std::vector<IMessageFilterUI*> filters;
  return filters;
}

}  // namespace

void CPaintManagerUI::SetInstance(HINSTANCE instance) { CResourceSource::SetInstance(instance); }
HINSTANCE CPaintManagerUI::GetInstance() { return CResourceSource::GetInstance(); }
void CPaintManagerUI::SetResourcePath(LPCTSTR path) { CResourceSource::SetResourcePath(path ? path : L""); }
const std::wstring& CPaintManagerUI::GetResourcePath() { return CResourceSource::GetResourcePath(); }
void CPaintManagerUI::SetResourceZip(LPCTSTR zip) { CResourceSource::SetResourceZip(zip ? zip : L""); }
const std::wstring& CPaintManagerUI::GetResourceZip() { return CResourceSource::GetResourceZip(); }

bool CPaintManagerUI::MessageLoop(const QuitGate& quitBegun) {
  MSG msg;
  bool foreignQuitLogged = false;
  for (;;) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) {
      // An error, not a message: the loop ends instead of spinning.
      KitLog().LogE(L"[MessageLoop] GetMessageW failed err=%lu; the loop ends", ::GetLastError());
      return false;
    }
    if (got == 0) {
      if (quitBegun && quitBegun()) return true;
      // Anyone can post WM_QUIT to a window or thread of ours; only the
      // program's own quit ends its loop. Said once: a flood must not flood
      // the log.
      if (!foreignQuitLogged) KitLog().LogE(L"[MessageLoop] WM_QUIT before the program's quit ignored");
      foreignQuitLogged = true;
      continue;
    }
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

bool CPaintManagerUI::TranslateMessage(const LPMSG msg) {
  const std::vector<IMessageFilterUI*> filters = PreMessageFilters();
  for (IMessageFilterUI* filter : filters) {
    if (filter->PreMessage(*msg)) return true;
  }
  return false;
}

void CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
  auto& filters = PreMessageFilters();
  if (std::find(filters.begin(), filters.end(), filter) == filters.end()) filters.push_back(filter);
}

void CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
  auto& filters = PreMessageFilters();
  filters.erase(std::remove(filters.begin(), filters.end(), filter), filters.end());
}

}  // namespace DuiLib
