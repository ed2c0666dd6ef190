// The close-confirmation window's owner operations carried out by the
// manager and its main window. UI thread only.
#include "ui/close_notify_owner.h"

#include "app/auto_run.h"
#include "app/mini_manager.h"
#include "ui/close_notify_info_window.h"
#include "ui/main_window.h"

namespace {

class ManagerCloseNotifyOwner : public CloseNotifyOwner {
 public:
  explicit ManagerCloseNotifyOwner(MiniManager* manager) : m_manager(manager) {}

  void OnUserExit() override { m_manager->OnUserExit(); }
  void SetDownloadSpeedLimit(int32_t limit) override { m_manager->SetDownloadSpeedLimit(limit); }
  void SetAutoRun(bool remove) override { ::SetAutoRun(remove); }
  void ShowAndActivateMainWindow() override {
    if (MainView* window = m_manager->main_window()) window->ShowAndActivate();
  }
  void ShowMainWindow() override {
    if (MainView* window = m_manager->main_window()) window->SetWindowVisible(true);
  }

 private:
  MiniManager* m_manager;
};

}  // namespace

std::unique_ptr<CloseNotifyOwner> MakeManagerCloseNotifyOwner(MiniManager* manager) {
  return std::make_unique<ManagerCloseNotifyOwner>(manager);
}

// Here rather than beside the other constructor: a window built without the
// manager (as in tests) then does not pull the manager in.
CloseNotifyInfoWindow::CloseNotifyInfoWindow(MiniManager* owner)
    : m_managerOwner(owner != nullptr ? MakeManagerCloseNotifyOwner(owner) : nullptr),
      m_owner(m_managerOwner.get()) {}
