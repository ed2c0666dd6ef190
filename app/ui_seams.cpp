#include "app/ui_seams.h"

#include <utility>

namespace {
MessageBoxHandler& BoxHandler() {
  static MessageBoxHandler handler;
  return handler;
}
StartProcessExHandler& ExHandler() {
  static StartProcessExHandler handler;
  return handler;
}
StartProcessHandler& PlainHandler() {
  static StartProcessHandler handler;
  return handler;
}
}  // namespace

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  if (BoxHandler()) return BoxHandler()(owner, text, caption, type);
  return MessageBoxW(owner, text, caption, type);
}

BOOL StartProcessEx(SHELLEXECUTEINFOW* info) {
  if (ExHandler()) return ExHandler()(info);
  return ShellExecuteExW(info);
}

HINSTANCE StartProcess(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                       const wchar_t* directory, int showCommand) {
  if (PlainHandler()) return PlainHandler()(owner, verb, file, parameters, directory, showCommand);
  return ShellExecuteW(owner, verb, file, parameters, directory, showCommand);
}

void SetMessageBoxHandlerForTest(MessageBoxHandler handler) { BoxHandler() = std::move(handler); }
void SetStartProcessExHandlerForTest(StartProcessExHandler handler) { ExHandler() = std::move(handler); }
void SetStartProcessHandlerForTest(StartProcessHandler handler) { PlainHandler() = std::move(handler); }
