// VornWndMsgProcessor: gives an object a hidden window of its own, so that
// other threads and timers reach it by posting messages that are handled on
// the UI thread. Every message of the window goes to OnRecvWndMsg first and
// then to the default window procedure, whose result the window returns.
#pragma once

#include <windows.h>

#include <string>

// Test seam: while set, every CreateWnd fails without making a window (as
// when the system has no window left to give). UI thread.
void SetHiddenWindowFailureForTest(bool fail);

class VornWndMsgProcessor {
 public:
  VornWndMsgProcessor();
  VornWndMsgProcessor(const VornWndMsgProcessor&) = delete;
  VornWndMsgProcessor& operator=(const VornWndMsgProcessor&) = delete;

  virtual void OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // OnRecvWndMsg threw for the message (already logged); an owner whose
  // messages drive the run ends it here instead of leaving it waiting.
  virtual void OnMessageFailed(UINT msg) { (void)msg; }

  // false: a zero-size popup of the instance's own class; true: a "static"
  // window (the existing one when there is one) whose procedure is replaced.
  bool CreateWnd(bool subclass_static);
  // Detaches the object, then destroys the window.
  bool Uninitialize();

  const std::wstring& GetClassName() const { return m_className; }
  bool IsClassRegistered() const { return m_classRegistered; }
  // The hidden window; null before CreateWnd and after Uninitialize.
  HWND GetWnd() const { return m_wnd; }

  // Test seam: lends the object another object's window. The lender keeps
  // owning it; the borrower lends it back (null) before it is destroyed.
  void SetWndForTest(HWND wnd) { m_wnd = wnd; }

 protected:
  // Protected and not virtual: an owner is destroyed through its own type,
  // never through this base (the layout stays as it is).
  ~VornWndMsgProcessor();

 private:
  static LRESULT CALLBACK SharedWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // OnMessageFailed; nothing it throws leaves the window procedure.
  void NotifyMessageFailed(UINT msg);
  bool CreateOwnClassWnd();
  bool TakeOverStaticWnd();
  // Stores the object under GWLP_USERDATA; false when that fails.
  bool StoreOwner();
  [[noreturn]] void AbandonWindowAndExit();
  // Detaches the object from the window, then destroys the window; false
  // (the window kept) when it cannot be destroyed.
  bool DetachAndDestroyWnd();

  HWND m_wnd = nullptr;
  std::wstring m_className;
  bool m_classRegistered = false;
};
