// Bridge while the core still names the interim header: the skinned main
// window is now part of the program.
#pragma once

#include "ui/main_window.h"
