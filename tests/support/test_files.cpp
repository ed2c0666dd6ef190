/*
 * Reads and writes whole test files, makes large files of zeros that are sparse where the file
 * system allows, and finds the test executable's folder. Writing goes through
 * testsupport::WriteTextFile.
 */
#include "tests/support/test_files.h"

#include <windows.h>
#include <winioctl.h>

#include "common/scoped_handle.h"

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  return testsupport::WriteTextFile(path, bytes);
}

bool ReadBytes(const std::wstring& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return true;
}

bool WriteSparseFile(const std::wstring& path, unsigned long long size) {
  ScopedHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_valid()) return false;
  DWORD returned = 0;
  // Wine's files are sparse anyway; Windows needs asking.
  DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // Moving the pointer to `size` and ending the file there extends it with zeros. For example, a
  // size of 5 GB gives a 5 GB file without writing any bytes.
  return SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
}

std::wstring ExeDir() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path, length);
  // Cuts at the last backslash, so C:\t\a.exe gives C:\t.
  return text.substr(0, text.rfind(L'\\'));
}
