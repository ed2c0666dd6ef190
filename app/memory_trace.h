// While the start-up trace is on, a worker watches the process's peak
// working set and, each time it has grown, traces where the committed
// memory lies: heap, decoded skin images, thread stacks, module images (the
// download engine's apart), mapped files and other private memory.
#pragma once

#include <windows.h>

#include <vector>

// Starts the worker when the benchmark asked for the trace; does nothing
// otherwise (also not in debug mode).
void StartMemoryTrace();
// The heaps the trace walks: only those that live as long as the process
// (the process heap and the C runtime's), never one a module may destroy
// meanwhile.
std::vector<HANDLE> HeapsToTrace();
