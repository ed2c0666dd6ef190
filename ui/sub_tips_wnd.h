// The tips overlay's panel contract: ITipsWnd is what the overlay offers its
// panels, ISubTipsWnd what every panel offers the overlay. Panels are made by
// factories registered under integer ids. UI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "lib_src/duilib/UIDefine.h"
#include "lib_src/duilib/UIManager.h"

class ITipsWnd {
 public:
  virtual DuiLib::CPaintManagerUI* GetPaintManager() { return nullptr; }
  // Hides the overlay.
  virtual void Close() {}

 protected:
  ~ITipsWnd() = default;
};

class ISubTipsWnd {
 public:
  // Once, right after the panel was made.
  virtual void Init(std::shared_ptr<ITipsWnd> tips) = 0;
  // show with the JSON text to show; false with an empty text to hide.
  virtual void Show(bool show, const std::string& json) = 0;
  // Every notification of the overlay's controls.
  virtual void Notify(DuiLib::TNotifyUI& msg) = 0;
  // After the overlay was closed by its close button.
  virtual void OnClose() = 0;
  virtual ~ISubTipsWnd() = default;
};

// Panel ids.
constexpr int kWarningTipsId = 1;

using SubTipsFactory = std::function<std::shared_ptr<ISubTipsWnd>()>;
std::map<int, SubTipsFactory>& GetSubTipsRegistry();

// Registers the panels the program knows (id 1, the warning panel) unless
// their ids are taken. Called by the overlay before it makes its panels, so
// the registration never depends on a static initialiser being linked.
void RegisterKnownSubTips();
