/*
 * Every message box and process start follows one order of choices. A silent run answers a box
 * itself, and a start is first offered to StartAsPlayer. A non-empty test handler comes next, and
 * the system call comes last. The three handlers live in function-local statics, so a handler a
 * test sets stays in force for every later call until an empty one replaces it.
 */
#include "app/ui_seams.h"

#include <utility>

#include "app/player_start.h"
#include "common/cmdline.h"
#include "common/logger.h"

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
Logger& SeamLog() {
  static Logger logger("UiSeams");
  return logger;
}

// What a silent run answers instead of the player: the button that goes no
// further (OK where it is the only one).
int SilentAnswer(UINT type) {
  // Only the button bits count: MB_YESNO | MB_ICONWARNING masks to MB_YESNO and gets IDNO, while
  // MB_OK and any unlisted kind get IDOK.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL:
    case MB_CANCELTRYCONTINUE:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

// What ShellExecute gives for a start (above 32).
constexpr INT_PTR kShellStarted = 33;

PlayerStartRequest RequestOf(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* directory, int show) {
  PlayerStartRequest request;
  // Null pointers become empty strings, since shell fields such as lpVerb or lpParameters may be
  // null.
  request.verb = verb ? verb : L"";
  request.file = file ? file : L"";
  request.parameters = parameters ? parameters : L"";
  request.directory = directory ? directory : L"";
  request.show = show;
  return request;
}

}  // namespace

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  // Nobody is there to close a box in a silent run: it would wait for ever.
  if (IsSilentInstall()) {
    const int answer = SilentAnswer(type);
    SeamLog().LogE(L"[ShowMessageBox][silent run, not shown][%s] %s; answered %d", caption ? caption : L"",
                   text ? text : L"", answer);
    return answer;
  }
  if (BoxHandler()) return BoxHandler()(owner, text, caption, type);
  return MessageBoxW(owner, text, caption, type);
}

BOOL StartProcessEx(SHELLEXECUTEINFOW* info) {
  // When the shell takes the start, hInstApp gets 33 so a test for a value above 32 passes, and
  // hProcess is null, so callers must not wait on it.
  if (StartAsPlayer(
          RequestOf(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, info->nShow))) {
    // The shell starts it and gives no handle of it back.
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(kShellStarted));
    info->hProcess = nullptr;
    return TRUE;
  }
  if (ExHandler()) return ExHandler()(info);
  return ShellExecuteExW(info);
}

HINSTANCE StartProcess(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                       const wchar_t* directory, int showCommand) {
  if (StartAsPlayer(RequestOf(verb, file, parameters, directory, showCommand))) {
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(kShellStarted));
  }
  // A test handler is reached only after the player start has declined, so tests see just the
  // starts that would otherwise reach ShellExecuteW.
  if (PlainHandler()) return PlainHandler()(owner, verb, file, parameters, directory, showCommand);
  return ShellExecuteW(owner, verb, file, parameters, directory, showCommand);
}

void SetMessageBoxHandlerForTest(MessageBoxHandler handler) { BoxHandler() = std::move(handler); }
void SetStartProcessExHandlerForTest(StartProcessExHandler handler) { ExHandler() = std::move(handler); }
void SetStartProcessHandlerForTest(StartProcessHandler handler) { PlainHandler() = std::move(handler); }
