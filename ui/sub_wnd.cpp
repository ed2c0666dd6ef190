// The sub-window registry and the small helpers every sub-window shares.
// UI thread only (the registry itself is created thread-safely).
#include "ui/sub_wnd.h"

#include "common/json_text.h"
#include "common/text_convert.h"

// A function-local static, so the map exists before any registration no matter which file's code
// runs first.
SubWndRegistry& GetSubWndRegistry() {
  static SubWndRegistry registry;
  return registry;
}

bool RegisterSubWnd(int32_t id, SubWndFactory factory) {
  // emplace never replaces an existing factory; its bool tells whether this one was entered.
  return GetSubWndRegistry().emplace(id, std::move(factory)).second;
}

std::shared_ptr<ISubWnd> CreateSubWnd(int32_t id) {
  const SubWndRegistry& registry = GetSubWndRegistry();
  auto it = registry.find(id);
  // An id registered with an empty factory is treated as unknown rather than called.
  if (it == registry.end() || !it->second) return nullptr;
  return it->second();
}

DuiLib::CPaintManagerUI* AttachHost(std::weak_ptr<ISubWndHost>& slot,
                                    const std::shared_ptr<ISubWndHost>& host) {
  if (!host) return nullptr;
  // A null host returns before this, leaving the previous weak reference in place.
  slot = host;
  return host->GetPaintManager();
}

bool ParseShowObject(const std::string& json, Json::Value& root) {
  return !json.empty() && json_parse_text(json.c_str(), json.c_str() + json.size(), root) && root.isObject();
}

DuiLib::CPaintManagerUI* HostPaintManager(const std::weak_ptr<ISubWndHost>& host) {
  std::shared_ptr<ISubWndHost> locked = host.lock();
  return locked ? locked->GetPaintManager() : nullptr;
}

void SetControlUtf8Text(DuiLib::CControlUI* control, const std::string& utf8) {
  if (control == nullptr) return;
  std::wstring wide;
  Utf8ToWideString(utf8, wide);
  control->SetText(wide);
}
