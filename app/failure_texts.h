// The texts the window shows for the failures of the download and the
// install, in the UI language (UI thread).
#pragma once

#include <cstdint>
#include <string>

enum class ComponentFailure { kLoad, kStart, kCrash };

// The download component could not be loaded or started, or it crashed.
std::wstring ComponentFailureText(ComponentFailure failure);

// A failed download waiting for its next try, with the tries left.
std::wstring RetryingText(int32_t triesLeft);

// The engine's codes for a repository or a connection it could not reach:
// their text also asks the player to check the network.
bool IsNetworkErrorCode(uint32_t code);
