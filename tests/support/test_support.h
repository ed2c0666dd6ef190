// Helpers shared by the tests: scratch folders and text files. Child
// programs: tests/support/child_process.h.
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

bool WriteTextFile(const std::wstring& path, const std::string& text);

}  // namespace testsupport
