// The windows the controller holds, built for it by the composition root
// (ui/program_windows_factory.h) and seen here only through what the
// controller asks of them.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/main_view.h"

class WindowOwner;

// The tips overlay over the main window.
class TipsView {
 public:
  virtual ~TipsView() = default;
  // Creates the overlay on first use, owned by parent; false for none.
  virtual bool AttachToParent(HWND parent) = 0;
  // Shows the warning panel with the JSON text of a WarningTipsInfo.
  virtual void ShowTips(const std::string& json) = 0;
  // The overlay's window; null before it exists.
  virtual HWND GetTipsHandle() const = 0;
};

// The close confirmation: held for the run but never shown, since a close
// asks through the main window's exit panel.
class CloseNotifyView {
 public:
  virtual ~CloseNotifyView() = default;
};

struct ProgramWindows {
  std::shared_ptr<TipsView> tips;
  std::unique_ptr<MainView> main;
  std::shared_ptr<CloseNotifyView> close_notify;
};

// Builds the windows of a controller, each constructed with a pointer to it.
using ProgramWindowsFactory = std::function<ProgramWindows(WindowOwner* owner)>;
