// Process exit codes of start-up failures (the stages' own error codes
// become the exit code otherwise, 0 after a complete run).
#pragma once

#include <cstdint>

constexpr int32_t kExitComInitFailed = 7200201;       // COM could not start for the run
constexpr int32_t kExitHiddenWindowFailed = 7200202;  // the controller's window could not be made
constexpr int32_t kExitInstallCheckFailed = 7200203;  // no installation found after the install stage
constexpr int32_t kExitInstallDirUnusable = 7200204;  // the confirmed install folder could not be used

// A download stage failure of the program's own making, besides the engine's.
constexpr int32_t kExitInstallScriptTooLong = 7200215;  // the finished install script does not fit the engine
