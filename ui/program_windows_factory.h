// The windows of a controller, built by the composition root (WinMain, and
// the tests that run a controller with its windows).
#pragma once

#include "app/program_windows.h"

class WindowOwner;

// The tips overlay, the main window and the close confirmation, each
// constructed with a pointer to the manager, in that order.
ProgramWindows MakeProgramWindows(WindowOwner* owner);
