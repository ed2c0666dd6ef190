// The end of a run: stop what still runs, then one second later close the
// main window and end the UI thread's message loop.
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

}  // namespace

void MiniManager::Quit() {
  if (main_window_) main_window_->SetWindowVisible(false);
  // Several paths end the run (the stage machine, the close button, the main
  // window's destruction); the download is stopped, reported and its folder
  // removed once, and one delayed quit is enough.
  if (quit_started_) return;
  quit_started_ = true;
  if (StageBase* download = CurrentStageOf(STAGE_DOWNLOAD_FILE)) {
    download->StopDownload();
    if (WillRemoveInstallDir()) RemoveInstallDir();
  }
  if (tips_wnd_) {
    HWND tips = tips_wnd_->GetTipsHandle();
    if (tips && IsWindow(tips)) PostMessageW(tips, WM_CLOSE, 1, 0);
  }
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
  PostThreadMessageW(record->threadId, WM_QUIT, 0, 0);
  delete record;
  return 0;
}
