// The one message pump of the tests, for windows, the controller and the
// HTTP client's replies that run on the test's own thread with no message
// loop of their own. The caller says what a WM_QUIT taken off the queue
// means to it.
#pragma once

#include <windows.h>

#include <functional>

namespace testsupport {

enum class QuitMessage {
  kEndsPump,     // the pump ends and reports it: the caller waits for the quit
  kStaysQueued,  // the pump ends and posts it again, for the pump that waits for it
  kDropped,      // the pump goes on: the caller's test does not run to a quit
};

enum class PumpEnd { kQueueEmpty, kDone, kQuit, kTimedOut };

// Dispatches what is queued now, and what that queues in turn, without
// waiting.
PumpEnd PumpPending(QuitMessage quit);

// Dispatches messages, waiting for them, until `done` holds (asked before
// the first message and after each one), a WM_QUIT ends the pump, or
// timeoutMs have passed. A null `done` never holds.
PumpEnd PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, QuitMessage quit);

// Dispatches messages for about `ms`.
void PumpFor(DWORD ms, QuitMessage quit);

// Dispatches messages until WM_QUIT arrives (true) or timeoutMs have passed.
bool PumpUntilQuit(DWORD timeoutMs);

}  // namespace testsupport
