// Appends call lines under one lock; the file is opened per line so a test
// may read or delete it at any time.
#include "call_log.h"

#include <windows.h>

#include "common/critical_section.h"
#include "common/scoped_handle.h"

namespace standin {
namespace {

// Passing the address of this function with the from-address flag yields the module that contains
// this code (this library rather than the host executable), and the unchanged-refcount flag means
// no handle has to be released afterwards.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

critical_section& Lock() {
  // Function-local static, so it is constructed on first use, which covers logging that happens
  // before other globals exist.
  static critical_section lock;
  return lock;
}

// Takes the module's directory including its trailing separator and appends the log name. With no
// separator in the module path, the bare log name is returned and resolves against the current
// directory.
std::wstring LogPathWide() {
  wchar_t path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(ThisModule(), path, MAX_PATH);
  std::wstring text(path, length);
  const size_t slash = text.find_last_of(L"\\/");
  text = slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
  return text + L"PebrixProxy.calls.log";
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                 nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr,
                        nullptr);
  }
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size > 0 ? size : 0, L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
  }
  return out;
}

std::string CallLogPath() { return ToUtf8(LogPathWide()); }

void LogCall(const std::string& line) {
  // The path is computed once and reused for every line. The text with CRLF is built before taking
  // the lock, so the lock covers only the file open and the write.
  static const std::wstring path = LogPathWide();
  const std::string text = line + "\r\n";
  scoped_lock hold(Lock());
  // Open-always creates the file on the first line. Append-only access makes each write land at
  // the current end. A failed open or write silently drops the line.
  const ScopedHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.is_valid()) {
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

}  // namespace standin
