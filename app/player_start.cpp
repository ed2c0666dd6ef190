// The desktop shell's own execute, reached through its window's view: the
// documented way for an elevated program to start something as the user.
#include "app/player_start.h"

#include <exdisp.h>
#include <shlobj.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <utility>

#include "common/com_owners.h"
#include "common/logger.h"
#include "common/scoped_handle.h"

namespace {

Logger& StartLog() {
  static Logger logger("PlayerStart");
  return logger;
}

// Reads the elevation type of this process's token. Only TokenElevationTypeFull counts: a default
// type (UAC off, no split token) or a limited one gives false, as does a token that cannot be
// opened.
bool SystemLinkedTokenProbe() {
  ScopedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.out())) return false;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  // XP knows no elevation type: the call fails and the start goes as before.
  if (!GetTokenInformation(token.get(), TokenElevationType, &type, sizeof(type), &size)) return false;
  return type == TokenElevationTypeFull;
}

// The shell's dispatch object of the desktop's view, whose ShellExecute
// runs inside the shell's process.
HRESULT DesktopShellDispatch(ComPtr<IShellDispatch2>& dispatch) {
  ComPtr<IShellWindows> windows;
  // The shell-windows collection is asked of the running shell as a local server, so without a
  // desktop shell this fails and the start falls back to the caller.
  HRESULT result = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                    reinterpret_cast<void**>(windows.out()));
  if (FAILED(result)) return result;
  VARIANT location;
  VariantInit(&location);
  // CSIDL_DESKTOP with SWC_DESKTOP selects the desktop's own window; `root` stays VT_EMPTY.
  location.vt = VT_I4;
  location.lVal = CSIDL_DESKTOP;
  VARIANT root;
  VariantInit(&root);
  long window = 0;
  ComPtr<IDispatch> desktop;
  result = windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.out());
  // FindWindowSW reports no match as S_FALSE, which is not FAILED; it is turned into E_FAIL so the
  // caller never takes a missing desktop for success.
  if (result != S_OK || !desktop.get()) return FAILED(result) ? result : E_FAIL;
  ComPtr<IServiceProvider> services;
  result = desktop->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(services.out()));
  if (FAILED(result)) return result;
  ComPtr<IShellBrowser> browser;
  // The path runs from the desktop's top-level browser to its active view, then through the view's
  // background object to the shell's application object, whose ShellExecute is wanted.
  result = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                  reinterpret_cast<void**>(browser.out()));
  if (FAILED(result)) return result;
  ComPtr<IShellView> view;
  result = browser->QueryActiveShellView(view.out());
  if (FAILED(result)) return result;
  ComPtr<IDispatch> background;
  result = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(background.out()));
  if (FAILED(result)) return result;
  ComPtr<IShellFolderViewDual> folderView;
  result = background->QueryInterface(IID_IShellFolderViewDual, reinterpret_cast<void**>(folderView.out()));
  if (FAILED(result)) return result;
  ComPtr<IDispatch> application;
  result = folderView->get_Application(application.out());
  if (FAILED(result)) return result;
  return application->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(dispatch.out()));
}

// A VARIANT holding a string, empty when the text is.
void SetText(ScopedVariant& variant, const std::wstring& text) {
  // Empty text leaves the variant as built, so the shell uses its default; an empty verb, for
  // example, means the default verb.
  if (text.empty()) return;
  variant.get()->vt = VT_BSTR;
  variant.get()->bstrVal = SysAllocString(text.c_str());
}

HRESULT SystemDesktopShellExecute(const PlayerStartRequest& request) {
  ComPtr<IShellDispatch2> dispatch;
  HRESULT result = DesktopShellDispatch(dispatch);
  if (FAILED(result)) return result;
  const ScopedBstr file(request.file.c_str());
  ScopedVariant parameters;
  ScopedVariant directory;
  ScopedVariant verb;
  ScopedVariant show;
  SetText(parameters, request.parameters);
  SetText(directory, request.directory);
  SetText(verb, request.verb);
  // `show` goes as a VT_I4 holding the SW_ value, for example SW_SHOWNORMAL.
  show.get()->vt = VT_I4;
  show.get()->lVal = request.show;
  return dispatch->ShellExecute(file.get(), *parameters.get(), *directory.get(), *verb.get(), *show.get());
}

// The seams live in function-local statics; an empty function means the system's path is used.
LinkedTokenProbe& Probe() {
  static LinkedTokenProbe probe;
  return probe;
}
DesktopShellExecute& Execute() {
  static DesktopShellExecute execute;
  return execute;
}

}  // namespace

// A probe set for a test answers instead of the token.
bool RunsElevatedWithLinkedToken() { return Probe() ? Probe()() : SystemLinkedTokenProbe(); }

bool StartAsPlayer(const PlayerStartRequest& request) {
  // Without an elevated token that has a linked one, nothing is handed over, and false sends the
  // caller to its own start.
  if (!RunsElevatedWithLinkedToken()) return false;
  const HRESULT result = Execute() ? Execute()(request) : SystemDesktopShellExecute(request);
  if (SUCCEEDED(result)) {
    StartLog().LogT(L"[StartAsPlayer]handed to the desktop shell: %s", request.file.c_str());
    return true;
  }
  // The HRESULT is logged as unsigned hex, so E_FAIL reads 0x80004005.
  StartLog().LogE(L"[StartAsPlayer]the desktop shell did not take %s (0x%08x); started as before",
                  request.file.c_str(), static_cast<unsigned>(result));
  return false;
}

// Moving in an empty function restores the system's path.
void SetLinkedTokenProbeForTest(LinkedTokenProbe probe) { Probe() = std::move(probe); }
void SetDesktopShellExecuteForTest(DesktopShellExecute execute) { Execute() = std::move(execute); }
