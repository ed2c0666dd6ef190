// Temporary: the controller's interface until its header lands.
#pragma once
#if __has_include("app/mini_manager.h")
#include "app/mini_manager.h"
#else
#include <string>
class MiniManager {
 public:
  void RequestClose() {}
  void OnUserExit() {}
  bool need_read_tx_ = false;
  std::wstring bg_link_;
  bool set_speed_visible_ = true;
  bool remove_install_dir_ = false;
};
#endif
