// Every exit code of the program besides 0 (a complete run) and the codes
// that come from elsewhere (the engine's own error codes, the system's error
// of a failed launcher start). The end-to-end harness reads the
// `constexpr int32_t NAME = NUMBER;` lines of this file, so each code keeps
// that one-line form.
#pragma once

#include <cstdint>

// Download stage failures.
constexpr int32_t ERR_ENGINE_CRASHED = 7200001;         // the engine crashed in the current session
constexpr int32_t ERR_ENGINE_LOAD_FAILED = 7200002;     // the library, an export or the engine object failed
constexpr int32_t ERR_CREATE_SESSION_FAILED = 7200003;  // no engine object, or no session

// Install stage failures.
constexpr int32_t ERR_LAUNCHER_EXE_MISSING = 7200101;    // the downloaded launcher is not there
constexpr int32_t ERR_INSTALL_PROCESS_FAILED = 7200102;  // the launcher's install step did not start

// Failures of the program's own making.
constexpr int32_t kExitComInitFailed = 7200201;       // COM could not start for the run
constexpr int32_t kExitHiddenWindowFailed = 7200202;  // the controller's window could not be made
constexpr int32_t kExitInstallCheckFailed = 7200203;  // no installation found after the install stage
constexpr int32_t kExitInstallDirUnusable = 7200204;  // the confirmed install folder could not be used
constexpr int32_t kExitMainSkinBroken = 7200220;      // the main window's skin could not be built
constexpr int32_t kExitStageStartFailed = 7200230;    // a stage could not start (its Init failed)
constexpr int32_t kExitQuitStepFailed = 7200231;      // a step of the quit failed; the run still ended

// A run that would otherwise wait for a message that never comes.
constexpr int32_t kExitStageHandlerFailed = 7200232;    // a stage message handler threw
constexpr int32_t kExitCountdownTimerFailed = 7200233;  // the install step's countdown timer could not be set
constexpr int32_t kExitMessageLoopEndedEarly = 7200234;  // the message loop ended before the program's quit

// A failed stage never ends the run with 0, which means success.
constexpr int32_t kExitDownloadFailedWithoutCode = 7200205;  // the engine failed with error 0
constexpr int32_t kExitInstallFailedWithoutCode = 7200206;   // the install stage failed with code 0
constexpr int32_t kExitLaunchFailedWithoutCode = 7200207;    // the launcher did not start; no system code

// The exit code of a failure: its own code, or the named one when it has none.
constexpr int32_t FailureExitCode(int32_t code, int32_t withoutCode) {
  return code != 0 ? code : withoutCode;
}

// A download stage failure of the program's own making, besides the engine's.
constexpr int32_t kExitInstallScriptTooLong = 7200215;  // the finished install script does not fit the engine

// An exception that ended the start-up before the crash handler existed.
constexpr int32_t kExitStartupFailed = 7200208;

// The single-instance mutex exists but no downloader window is there to
// bring forward (anybody may make a mutex of that name).
constexpr int32_t kExitInstanceMutexWithoutWindow = 7200209;
