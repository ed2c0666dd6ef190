// The tests' message pump; runs on the thread whose queue it empties.
#include "tests/support/message_pump.h"

namespace testsupport {
namespace {

// How long the pump sleeps when the queue is empty, unless a message comes.
constexpr DWORD kIdleWaitMs = 20;

PumpEnd DispatchQueued(QuitMessage quit, const std::function<bool()>& done) {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      if (quit == QuitMessage::kDropped) continue;
      if (quit == QuitMessage::kStaysQueued) ::PostQuitMessage(static_cast<int>(msg.wParam));
      return PumpEnd::kQuit;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    if (done && done()) return PumpEnd::kDone;
  }
  return PumpEnd::kQueueEmpty;
}

}  // namespace

PumpEnd PumpPending(QuitMessage quit) { return DispatchQueued(quit, nullptr); }

PumpEnd PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, QuitMessage quit) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (done && done()) return PumpEnd::kDone;
    if (::GetTickCount() - start > timeoutMs) return PumpEnd::kTimedOut;
    const PumpEnd end = DispatchQueued(quit, done);
    if (end != PumpEnd::kQueueEmpty) return end;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleWaitMs, QS_ALLINPUT);
  }
}

void PumpFor(DWORD ms, QuitMessage quit) { PumpUntil(nullptr, ms, quit); }

bool PumpUntilQuit(DWORD timeoutMs) {
  return PumpUntil(nullptr, timeoutMs, QuitMessage::kEndsPump) == PumpEnd::kQuit;
}

}  // namespace testsupport
