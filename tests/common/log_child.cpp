// Child program of the log file tests: copied into a scratch folder beside a
// "LogConfig.ini", it logs one scenario and exits. argv[1] names it.
#include <windows.h>

#include <process.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/log_file.h"
#include "common/logger.h"
#include "common/startup_trace.h"

namespace {

Logger g_mainLog("MainLog");

unsigned __stdcall LogLines(void* arg) {
  const int thread = int(reinterpret_cast<intptr_t>(arg));
  for (int i = 0; i < 300; ++i) g_mainLog.LogT(L"thread %d line %d", thread, i);
  return 0;
}

unsigned __stdcall LogForever(void*) {
  for (;;) g_mainLog.LogT(L"still logging");
  return 0;
}

void RunThreads() {
  HANDLE threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, LogLines, reinterpret_cast<void*>(intptr_t(i)), 0, nullptr));
  }
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "";
  if (scenario == "lines") {
    g_mainLog.LogT(L"hello %d", 1);
    g_mainLog.LogTA("narrow %s", "text");
    LogMsg(kLogC, "module", "utf8 %s", "\xE4\xB8\xAD");
    g_mainLog.LogE(L"%s", std::wstring(1500, L'z').c_str());
    std::string chinese;
    for (int i = 0; i < 1500; ++i) chinese += "\xE4\xB8\xAD";
    g_mainLog.LogTA("%s", chinese.c_str());
    g_mainLog.LogT(L"after long");
  } else if (scenario == "threads") {
    RunThreads();
  } else if (scenario == "close") {
    g_mainLog.LogT(L"before close");
    LogFile::Close();
    g_mainLog.LogT(L"after close");
    LogFile::Open();  // once per run: no second file
    g_mainLog.LogT(L"after reopen");
  } else if (scenario == "trace") {
    TraceStartupStep("mutex");
    TraceMemoryFigure("decoded_images", 5000000000ull);
  } else if (scenario == "exit_while_logging") {
    // The exit-time close runs while another thread keeps appending.
    CloseHandle(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, LogForever, nullptr, 0, nullptr)));
    Sleep(50);
    std::exit(3);
  }
  return 0;
}
