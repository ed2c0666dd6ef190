/*
 * Gives each test a uniquely named folder under the temp folder, emptied depth first and removed
 * when its ScratchDir is destroyed, plus a byte-exact text file writer.
 */
#include "tests/support/test_support.h"

#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "common/format.h"

namespace testsupport {

namespace {

// Read-only files are made writable first, as DeleteFileW refuses them; the folder itself is
// removed last, even when the search finds nothing.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

ScratchDir::ScratchDir() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static LONG counter = 0;
  wchar_t name[64];
  // The process id keeps test processes apart, and the atomic counter keeps instances in one
  // process apart; for example, process 1234's second folder is qr_1234_2.
  FormatWide(name, 64, L"qr_%lu_%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
  m_path = std::wstring(temp) + name;
  CreateDirectoryW(m_path.c_str(), nullptr);
}

ScratchDir::~ScratchDir() { RemoveTree(m_path); }

bool WriteTextFile(const std::wstring& path, const std::string& text) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace testsupport
