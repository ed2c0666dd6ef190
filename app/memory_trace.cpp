// The memory part of the start-up trace: a worker thread of its own that
// samples the peak working set and walks the address space and the heaps
// when it has grown. Runs only when the trace is on.
#include "app/memory_trace.h"

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cwchar>
#include <set>

#include "common/scoped_handle.h"
#include "common/startup_trace.h"
#include "lib_src/duilib/UIRender.h"

namespace {

constexpr DWORD kSampleMs = 200;
// A breakdown is traced when the peak has grown by this much since the last.
constexpr SIZE_T kPeakStep = 512 * 1024;
// The engine's library is loaded from this folder beside the executable.
constexpr wchar_t kEngineFolder[] = L"\\pebrix\\";
// The walks need little stack: a small reservation instead of the
// executable's 2 MB keeps the address space for the program.
constexpr SIZE_T kStackReserve = 64 * 1024;

struct Breakdown {
  uint64_t image = 0;
  uint64_t engineImage = 0;
  uint64_t mapped = 0;
  uint64_t stacks = 0;
  uint64_t privateOther = 0;
  uint64_t heapUsed = 0;
  uint64_t heapCommitted = 0;
};

bool IsEngineModule(const void* base) {
  wchar_t path[MAX_PATH] = {};
  HMODULE module = reinterpret_cast<HMODULE>(const_cast<void*>(base));
  if (!GetModuleFileNameW(module, path, MAX_PATH)) return false;
  for (wchar_t* c = path; *c; ++c) {
    if (*c == L'/') *c = L'\\';
  }
  return wcsstr(path, kEngineFolder) != nullptr;
}

// Reservations that hold a guard page are thread stacks.
std::set<const void*> StackReservations() {
  std::set<const void*> stacks;
  MEMORY_BASIC_INFORMATION info;
  for (const char* at = nullptr; VirtualQuery(at, &info, sizeof(info)) == sizeof(info);
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && (info.Protect & PAGE_GUARD)) stacks.insert(info.AllocationBase);
    if (static_cast<const char*>(info.BaseAddress) + info.RegionSize < at) break;
  }
  return stacks;
}

void AddRegions(Breakdown& figures) {
  const std::set<const void*> stacks = StackReservations();
  MEMORY_BASIC_INFORMATION info;
  for (const char* at = nullptr; VirtualQuery(at, &info, sizeof(info)) == sizeof(info);
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT) {
      if (info.Type == MEM_IMAGE) {
        (IsEngineModule(info.AllocationBase) ? figures.engineImage : figures.image) += info.RegionSize;
      } else if (info.Type == MEM_MAPPED) {
        figures.mapped += info.RegionSize;
      } else if (stacks.count(info.AllocationBase)) {
        figures.stacks += info.RegionSize;
      } else {
        figures.privateOther += info.RegionSize;
      }
    }
    if (static_cast<const char*>(info.BaseAddress) + info.RegionSize < at) break;
  }
}

void AddHeap(HANDLE heap, Breakdown& figures) {
  if (!HeapLock(heap)) return;
  PROCESS_HEAP_ENTRY entry = {};
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_REGION) {
      figures.heapCommitted += entry.Region.dwCommittedSize;
    } else if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
      figures.heapUsed += entry.cbData;
    }
  }
  HeapUnlock(heap);
}

void AddHeaps(Breakdown& figures) {
  for (HANDLE heap : HeapsToTrace()) AddHeap(heap, figures);
}

void TraceBreakdown(SIZE_T peak, SIZE_T workingSet) {
  Breakdown figures;
  AddRegions(figures);
  AddHeaps(figures);
  TraceMemoryFigure("peak_working_set", peak);
  TraceMemoryFigure("working_set", workingSet);
  TraceMemoryFigure("heap_in_use", figures.heapUsed);
  TraceMemoryFigure("heap_committed", figures.heapCommitted);
  TraceMemoryFigure("decoded_images", DuiLib::CRenderEngine::DecodedImageBytes());
  TraceMemoryFigure("thread_stacks", figures.stacks);
  TraceMemoryFigure("module_images", figures.image);
  TraceMemoryFigure("engine_image", figures.engineImage);
  TraceMemoryFigure("mapped_files", figures.mapped);
  TraceMemoryFigure("private_other", figures.privateOther);
  TraceMemoryFigure("end_of_breakdown", 0);
}

DWORD WINAPI WatchPeak(LPVOID) {
  SIZE_T traced = 0;
  for (;;) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) &&
        counters.PeakWorkingSetSize >= traced + kPeakStep) {
      traced = counters.PeakWorkingSetSize;
      TraceBreakdown(counters.PeakWorkingSetSize, counters.WorkingSetSize);
    }
    Sleep(kSampleMs);
  }
}

}  // namespace

std::vector<HANDLE> HeapsToTrace() {
  // A heap another module made may be destroyed while this worker walks it;
  // these two are never destroyed. The C runtime's is found by name, as the
  // runtime of an older Windows may lack the export.
  std::vector<HANDLE> heaps{GetProcessHeap()};
  using HeapHandleFn = intptr_t(__cdecl*)();
  const HMODULE runtime = GetModuleHandleW(L"msvcrt.dll");
  const auto crtHeap = runtime ? reinterpret_cast<HeapHandleFn>(
                                     reinterpret_cast<void*>(GetProcAddress(runtime, "_get_heap_handle")))
                               : nullptr;
  const HANDLE crt = crtHeap ? reinterpret_cast<HANDLE>(crtHeap()) : nullptr;
  if (crt && crt != heaps.front()) heaps.push_back(crt);
  return heaps;
}

void StartMemoryTrace() {
  // Only in debug mode (the benchmark's): the walks take the heap locks now
  // and then.
  if (!IsStartupTraceOn()) return;
  // The worker lives as long as the process; its handle is not needed.
  ScopedHandle thread(
      CreateThread(nullptr, kStackReserve, &WatchPeak, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
}
