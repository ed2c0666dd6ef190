// The close-confirmation window's owner operations carried out by the
// manager and its main window. UI thread only.
#include "ui/close_notify_owner.h"

#include "app/auto_run.h"
#include "app/window_owner.h"
#include "ui/close_notify_info_window.h"

namespace {

class ManagerCloseNotifyOwner : public CloseNotifyOwner {
 public:
  explicit ManagerCloseNotifyOwner(WindowOwner* manager) : m_manager(manager) {}

  void OnUserExit() override { m_manager->OnUserExit(); }
  void SetDownloadSpeedLimit(int32_t limit) override { m_manager->SetDownloadSpeedLimit(limit); }
  void SetAutoRun(bool remove) override { ::SetAutoRun(remove); }
  void ShowAndActivateMainWindow() override { m_manager->ShowMainWindow(true); }
  void ShowMainWindow() override { m_manager->ShowMainWindow(false); }

 private:
  WindowOwner* m_manager;
};

}  // namespace

std::unique_ptr<CloseNotifyOwner> MakeManagerCloseNotifyOwner(WindowOwner* manager) {
  return std::make_unique<ManagerCloseNotifyOwner>(manager);
}

// Here rather than beside the other constructor: a window built without the
// manager (as in tests) then does not pull the manager in.
CloseNotifyInfoWindow::CloseNotifyInfoWindow(WindowOwner* owner)
    : m_managerOwner(owner != nullptr ? MakeManagerCloseNotifyOwner(owner) : nullptr),
      m_owner(m_managerOwner.get()) {}
