// The end of a run: stop what still runs, then one second later close the
// main window and end the UI thread's message loop.
#include <exception>

#include "app/exit_codes.h"
#include "app/mini_manager.h"
#include "common/scoped_handle.h"

namespace {

// What the worker needs, taken on the UI thread: the worker touches no
// window object of the UI thread.
struct QuitRecord {
  HWND mainWnd;
  DWORD threadId;
  DWORD delayMs;
};

// Posts left to refuse (tests).
volatile LONG g_quitPostsToRefuse = 0;

bool PostQuit(DWORD threadId) {
  if (g_quitPostsToRefuse > 0 && InterlockedDecrement(&g_quitPostsToRefuse) >= 0) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  return PostThreadMessageW(threadId, WM_QUIT, 0, 0) != FALSE;
}

}  // namespace

void MiniManager::RefuseQuitPostsForTest(LONG count) { InterlockedExchange(&g_quitPostsToRefuse, count); }

void MiniManager::Quit() {
  if (BeginQuit()) ArmDelayedQuit();
}

bool MiniManager::BeginQuit() {
  RunQuitStep(L"hide the main window", [this] {
    if (main_window_) main_window_->SetWindowVisible(false);
  });
  // Several paths end the run (the stage machine, the close button, the main
  // window's destruction); the download is stopped, reported and its folder
  // removed once, and one delayed quit is enough.
  if (quit_started_) return false;
  quit_started_ = true;
  RunQuitStep(L"stop the download", [this] { StopDownloadForQuit(); });
  if (tips_wnd_) {
    HWND tips = tips_wnd_->GetTipsHandle();
    if (tips && IsWindow(tips)) PostMessageW(tips, WM_CLOSE, 1, 0);
  }
  return true;
}

void MiniManager::RunQuitStep(const wchar_t* name, const std::function<void()>& step) {
  // Whatever a step does, the delayed quit is still armed: else the hidden
  // process would never end, and every later Quit would return early.
  try {
    step();
    return;
  } catch (const std::exception& e) {
    logger_.LogE(L"[MiniManager::Quit]%s failed: %S", name, e.what());
  } catch (...) {
    logger_.LogE(L"[MiniManager::Quit]%s failed", name);
  }
  // A failure decided earlier keeps its code.
  if (exit_code_ == 0) SetExitCode(kExitQuitStepFailed);
}

void MiniManager::StopDownloadForQuit() {
  StageBase* download = CurrentStageOf(STAGE_DOWNLOAD_FILE);
  if (!download) return;
  download->StopDownload();
  // Only once the engine has stopped writing into it.
  if (WillRemoveInstallDir()) RemoveInstallDir();
}

void MiniManager::ArmDelayedQuit() {
  auto* record = new QuitRecord{GetMainWindowHandle(), GetCurrentThreadId(), quit_delay_ms_};
  ScopedHandle thread(CreateThread(nullptr, 0, &MiniManager::DelayedQuitThread, record, 0, nullptr));
  if (!thread.is_valid()) {
    logger_.LogE(L"[MiniManager::Quit]no delayed-quit thread, error %d", static_cast<int>(GetLastError()));
    delete record;
    PostQuitMessage(0);
  }
}

void MiniManager::PostErrorQuit() {
  logger_.LogE(L"[MiniManager::PostErrorQuit()][PostErrorQuit]");
  Quit();
}

DWORD WINAPI MiniManager::DelayedQuitThread(LPVOID param) {
  auto* record = static_cast<QuitRecord*>(param);
  Sleep(record->delayMs);
  if (record->mainWnd) PostMessageW(record->mainWnd, WM_CLOSE, 1, 0);
  // A full queue refuses the post; the quit must still come, or the
  // process (hidden by now) would never end. Only a thread that is gone
  // needs it no more.
  while (!PostQuit(record->threadId)) {
    if (GetLastError() == ERROR_INVALID_THREAD_ID) break;
    Sleep(kQuitRetryMs);
  }
  delete record;
  return 0;
}
