#include "app/app_entry.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "app/exit_codes.h"
#include "app/firewall.h"
#include "app/main_view.h"
#include "app/memory_trace.h"
#include "app/mini_manager.h"
#include "app/ui_language.h"
#include "app/windows_version.h"
#include "common/cmdline.h"
#include "common/com_owners.h"
#include "common/config.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/startup_trace.h"
#include "common/text_convert.h"
#include "lib_src/duilib/UIManager.h"
#include "lib_src/duilib/UIRender.h"

namespace {

Logger& MainLog() {
  static Logger log("MainLog");
  return log;
}

void RegisterFirewall() {
  wchar_t exePath[kPathUnits] = {};
  if (GetModuleFileNameW(nullptr, exePath, kPathUnits) == 0) return;
  ScopedComInit com;
  RegisterWithFirewall(exePath, GetWindowsVersionClass());
}

void PointUiKitAtSkin(HINSTANCE instance) {
  DuiLib::CPaintManagerUI::SetInstance(instance);
  std::wstring skinPath = GetSkinResourcePath();
  if (!skinPath.empty()) {
    DuiLib::CPaintManagerUI::SetResourcePath(skinPath.c_str());
    return;
  }
  wchar_t modulePath[kPathUnits] = {};
  GetModuleFileNameW(instance, modulePath, kPathUnits);
  std::wstring folder(modulePath);
  folder.erase(folder.find_last_of(L'\\') + 1);
  DuiLib::CPaintManagerUI::SetResourcePath(folder.c_str());
  DuiLib::CPaintManagerUI::SetResourceZip(L"res.zip");
}

void LoadUiLanguage() {
  CConfig config(L"Quillrun.xml");
  std::wstring language = config.GetString(L"Quillrun\\UISetting\\Language", kDefaultUiLanguage);
  SupportedLanguages = config.GetString(L"Quillrun\\UISetting\\SupportLanguage", kDefaultSupportedLanguages);
  LoadLanguageFile(language);
}

}  // namespace

void LogCommandLine(const char* cmdLine) {
  std::wstring wide;
  AnsiToWide(cmdLine ? cmdLine : "", wide);
  MainLog().LogT(L"[Main]Begin, cmd:%s", wide.c_str());
  MainLog().LogT(L"[Main]Splite params:");
  // As the switches are read: from the wide command line.
  for (const std::wstring& arg : CommandLineArguments()) MainLog().LogT(L"[Main]      %s", arg.c_str());
}

InstanceCheck CheckRunningInstance(ScopedOwnedMutex& mutex) {
  ScopedHandle created(CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName));
  if (!created.is_valid()) return InstanceCheck::kFirst;
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    mutex.reset(created.Take());
    return InstanceCheck::kFirst;
  }
  // Another instance owns it; this handle only closes.
  created.reset();
  // A first instance that is still starting has no window yet: it is given
  // a few seconds (bounded) to show one.
  HWND running = nullptr;
  for (DWORD waited = 0;; waited += kRunningWindowPollMs) {
    running = FindWindowW(nullptr, kMainWindowCaption);
    if (IsWindow(running) || waited >= kRunningWindowWaitMs) break;
    Sleep(kRunningWindowPollMs);
  }
  if (!IsWindow(running)) {
    // Anybody may make a mutex of that name; ending with 0 would report a
    // run that did nothing as a complete one.
    MainLog().LogE(L"[Main]the single-instance mutex exists but no downloader window is found; the run ends");
    return InstanceCheck::kHeldWithoutWindow;
  }
  ShowWindow(running, SW_SHOWNORMAL);
  SetForegroundWindow(running);
  return InstanceCheck::kBroughtForward;
}

bool FoundRunningInstance(ScopedOwnedMutex& mutex) {
  return CheckRunningInstance(mutex) != InstanceCheck::kFirst;
}

std::wstring GetSkinResourcePath() {
  if (!IsDebugMode()) return std::wstring();
  std::wstring folder;
  if (!GetModuleDir(folder)) return std::wstring();
  std::wstring path = PathJoin(folder, L"res\\");
  return PathExists(path.c_str()) ? path : std::wstring();
}

int RunQuillrun(HINSTANCE instance, const char* cmdLine, const ProgramUi& ui) {
  ScopedOwnedMutex mutex;
  std::optional<ScopedComInit> com;
  // Shut down before COM at the end, as it was started before it.
  std::optional<DuiLib::CGdiplusSession> gdiplus;
  std::shared_ptr<MiniManager> manager;
  // The crash handler comes with the controller's Init: until then an
  // exception (memory that ran out, say) would end the process with no dump,
  // no report and no line in the log.
  try {
    TraceStartupStep("entry");
    StartMemoryTrace();
    LogCommandLine(cmdLine);
    switch (CheckRunningInstance(mutex)) {
      case InstanceCheck::kFirst:
        break;
      case InstanceCheck::kBroughtForward:
        return 0;
      case InstanceCheck::kHeldWithoutWindow:
        return kExitInstanceMutexWithoutWindow;
    }
    TraceStartupStep("mutex");
    RegisterFirewall();
    TraceStartupStep("firewall");
    gdiplus.emplace();
    TraceStartupStep("gdiplus");
    PointUiKitAtSkin(instance);
    TraceStartupStep("skin_source");
    com.emplace();
    if (!com->succeeded()) {
      // Nothing can run without COM; that is a failed run, not a success.
      MainLog().LogE(L"[Main]CoInitialize failed");
      return kExitComInitFailed;
    }
    LoadUiLanguage();
    // Registered for a host window; this program has none, so none is made.
    if (ui.register_sub_windows) ui.register_sub_windows();
    TraceStartupStep("language");
    manager = std::make_shared<MiniManager>(ui.make_windows);
  } catch (const std::exception& error) {
    MainLog().LogE(L"[Main]start-up failed: %S; the run ends", error.what());
    return kExitStartupFailed;
  } catch (...) {
    MainLog().LogE(L"[Main]start-up failed: an unknown exception; the run ends");
    return kExitStartupFailed;
  }

  TraceStartupStep("controller");
  manager->Init();
  manager->Run();
  manager->UnInit();
  const int exitCode = manager->GetExitCode();
  // The version query keeps the controller alive until the process ends.
  manager.reset();
  gdiplus.reset();
  return exitCode;
}
