// Bringing a window of this program to the front.
#pragma once

#include <windows.h>

// Restores a minimised window, shows it and brings it to the front.
void BringWindowToFront(HWND window);
