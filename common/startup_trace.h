// The start-up trace: how many milliseconds after the process started each
// step of start-up ended, and what the memory held near its peak. Written
// only in debug mode, as lines of the program's own log (the whole-program
// benchmark turns debug mode on in its run folder and reads them there). A
// normal run writes nothing and pays one test of a flag.
#pragma once

#include <cstdint>

bool IsStartupTraceOn();
// "step <name> <ms>"; any thread.
void TraceStartupStep(const char* step);
// "memory <origin> <bytes>"; any thread.
void TraceMemoryFigure(const char* origin, uint64_t bytes);
