// Process exit codes of start-up failures (the stages' own error codes
// become the exit code otherwise, 0 after a complete run), and the codes of
// stage failures that carry no code of their own.
#pragma once

#include <cstdint>

constexpr int32_t kExitComInitFailed = 7200201;       // COM could not start for the run
constexpr int32_t kExitHiddenWindowFailed = 7200202;  // the controller's window could not be made
constexpr int32_t kExitInstallCheckFailed = 7200203;  // no installation found after the install stage
constexpr int32_t kExitInstallDirUnusable = 7200204;  // the confirmed install folder could not be used
constexpr int32_t kExitMainSkinBroken = 7200220;      // the main window's skin could not be built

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
