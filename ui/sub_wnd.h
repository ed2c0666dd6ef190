// The login sub-windows: panels of a skinned host window. Each finds its
// named controls in the host's control tree, is shown with a JSON text that
// carries its data, takes the host's notifications and calls back into the
// host. They are made by id through the registry below. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <json/json.h>

#include "lib_src/duilib/UIlib.h"

class ISubWndHost;

// A sub-window. The host creates it from the registry, calls Init with
// itself, then Show, and forwards every notification of its controls.
class ISubWnd {
 public:
  virtual void Init(std::shared_ptr<ISubWndHost> host) {}
  virtual void Show(bool visible, const std::string& json) {}
  virtual void Notify(DuiLib::TNotifyUI& msg) {}
  // Progress of the local security scan; only the security-check panel
  // shows it.
  virtual void OnRiskFound() {}
  virtual void OnScanning() {}
  virtual void OnScanFinished() {}

 protected:
  // Owners hold sub-windows through shared pointers made for the concrete
  // class, which delete the concrete object.
  ~ISubWnd() = default;
};

// What a host window offers its sub-windows; they keep it by weak reference.
class ISubWndHost {
 public:
  // Null while the host has no window.
  virtual DuiLib::CPaintManagerUI* GetPaintManager() = 0;
  // The account the user confirmed, as decimal text.
  virtual void OnQuickLogin(const std::string& account) = 0;
  virtual void OnPictCheckClosed() = 0;
  virtual void OnRetryLogin() = 0;

 protected:
  ~ISubWndHost() = default;
};

enum SubWndId : int32_t {
  kSubWndQuickLogin = 2,
  kSubWndSecurityCheck = 3,
  kSubWndLogining = 4,
  kSubWndLoginFail = 5,
  kSubWndPictCheck = 6,
};

using SubWndFactory = std::function<std::shared_ptr<ISubWnd>()>;
using SubWndRegistry = std::map<int32_t, SubWndFactory>;

// Created on first use, destroyed at process exit.
SubWndRegistry& GetSubWndRegistry();
// The first registration of an id wins; false when the id was taken.
bool RegisterSubWnd(int32_t id, SubWndFactory factory);
// Enters the five login sub-windows (ids 5, 4, 6, 2, 3 in that order).
// Called once at start-up.
void RegisterLoginSubWnds();
// A new sub-window of that id, or null when none is registered.
std::shared_ptr<ISubWnd> CreateSubWnd(int32_t id);

// Keeps a weak reference to a non-null host and returns its paint manager
// for the sub-window's control look-up; null for a null host or one
// without a window.
DuiLib::CPaintManagerUI* AttachHost(std::weak_ptr<ISubWndHost>& slot,
                                    const std::shared_ptr<ISubWndHost>& host);

// The host's paint manager, or null when the host is gone or has no window.
DuiLib::CPaintManagerUI* HostPaintManager(const std::weak_ptr<ISubWndHost>& host);

// The JSON object a shown text carries; false for an empty text, text that
// does not parse, or a root that is no object.
bool ParseShowObject(const std::string& json, Json::Value& root);

// Shows UTF-8 text in a control when it exists.
void SetControlUtf8Text(DuiLib::CControlUI* control, const std::string& utf8);
