// The registry of tips panel factories. UI thread only.
#include "ui/sub_tips_wnd.h"

#include "ui/warning_tips.h"

std::map<int, SubTipsFactory>& GetSubTipsRegistry() {
  static std::map<int, SubTipsFactory> registry;
  return registry;
}

void RegisterKnownSubTips() {
  GetSubTipsRegistry().emplace(kWarningTipsId, &CreateWarningTips);  // keeps an existing entry
}
