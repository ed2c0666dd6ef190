// What the close-confirmation window asks of the program: the manager's
// exit, speed-limit and autorun operations and its main window.
#pragma once

#include <cstdint>
#include <memory>

class WindowOwner;

class CloseNotifyOwner {
 public:
  virtual ~CloseNotifyOwner() = default;
  virtual void OnUserExit() = 0;
  virtual void SetDownloadSpeedLimit(int32_t limit) = 0;
  // remove: delete the program's Run value; else write it.
  virtual void SetAutoRun(bool remove) = 0;
  virtual void ShowAndActivateMainWindow() = 0;
  virtual void ShowMainWindow() = 0;
};

// The owner operations carried out by the controller.
std::unique_ptr<CloseNotifyOwner> MakeManagerCloseNotifyOwner(WindowOwner* manager);
