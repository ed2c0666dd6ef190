// The start-up trace: how many milliseconds after the process started each
// step of start-up ended, and what the memory held near its peak. Written
// only when asked for: to the file the QUILLRUN_STARTUP_TRACE environment
// variable names (the whole-program benchmark sets it), else in debug mode
// to the log. A normal run writes nothing and pays one test of a flag.
#pragma once

#include <cstdint>

bool IsStartupTraceOn();
// The benchmark asked for the trace (it then also gets the memory figures).
bool IsStartupTraceAskedFor();
// "step <name> <ms>"; any thread.
void TraceStartupStep(const char* step);
// "memory <origin> <bytes>"; any thread.
void TraceMemoryFigure(const char* origin, uint64_t bytes);
