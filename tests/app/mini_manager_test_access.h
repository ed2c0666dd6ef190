// The controller's state as tests set it up and check it: what the program
// only reaches through Init's settings, the stages' results and the install
// check. TestAccess(manager).need_read_tx() = true, for example.
#pragma once

#include <memory>
#include <string>

#include "app/mini_manager.h"

struct MiniManagerTestAccess {
  explicit MiniManagerTestAccess(MiniManager& manager) : m(manager) {}

  // Settings read by Init.
  bool& need_read_tx() { return m.need_read_tx_; }
  bool& set_speed_visible() { return m.set_speed_visible_; }
  bool& need_close_notify() { return m.need_close_notify_; }
  bool& need_check_install() { return m.need_check_install_; }
  bool& game_auto_run() { return m.game_auto_run_; }
  int32_t& limit_speed() { return m.limit_speed_; }
  std::wstring& user_install_para() { return m.user_install_para_; }
  std::wstring& user_web_url() { return m.user_web_url_; }
  std::wstring& game_id() { return m.game_id_; }
  std::wstring& launcher_cfg_path() { return m.launcher_cfg_path_; }
  std::wstring& distribute_id() { return m.distribute_id_; }
  std::wstring& intl_game_id() { return m.intl_game_id_; }
  std::wstring& promote_id() { return m.promote_id_; }
  std::string& exe_name() { return m.exe_name_; }
  std::shared_ptr<QuillrunQos>& qos() { return m.qos_; }

  // What the stages and the install check leave.
  int32_t& phase() { return m.phase_; }
  std::wstring& install_path() { return m.install_path_; }
  std::wstring& launcher_exe_path() { return m.launcher_exe_path_; }
  bool& is_installed() { return m.is_installed_; }
  bool& remove_install_dir() { return m.remove_install_dir_; }
  bool& install_dir_protected() { return m.install_dir_protected_; }
  bool& quit_started() { return m.quit_started_; }
  // The stages' reports not yet taken.
  std::deque<StageReport>& stage_reports() { return m.stage_reports_; }

  MiniManager& m;
};

inline MiniManagerTestAccess TestAccess(MiniManager& manager) { return MiniManagerTestAccess(manager); }
