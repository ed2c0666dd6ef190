// Helpers shared by the utility tests: scratch folders and child processes.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// A fresh folder under the system temp folder, removed with its files.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::wstring& path() const { return m_path; }
  std::wstring Join(const std::wstring& name) const { return m_path + L"\\" + name; }

 private:
  std::wstring m_path;
};

// Runs an executable with the given argument text and returns what it
// printed on stdout; exitCode receives its exit code.
std::string RunAndCapture(const std::wstring& exe, const std::wstring& arguments, DWORD* exitCode = nullptr);

bool WriteTextFile(const std::wstring& path, const std::string& text);

}  // namespace testsupport
