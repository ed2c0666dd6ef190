// A program that imports one function of each DLL Quillrun.exe may import
// (those the system's loader knows) and nothing else. Started beside the
// planted libraries, it shows which of them Wine's own libraries load for
// any such program: on Windows the known DLLs' dependencies are known too.
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <psapi.h>
#include <shlobj.h>
#include <shlwapi.h>

int main() {
  RegCloseKey(nullptr);
  GetStockObject(WHITE_BRUSH);
  CoTaskMemFree(nullptr);
  SysFreeString(nullptr);
  PROCESS_MEMORY_COUNTERS counters = {sizeof(counters)};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  wchar_t path[MAX_PATH];
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path);
  PathFileExistsW(path);
  GetSystemMetrics(SM_CXSCREEN);
  WSAGetLastError();
  return 0;
}
