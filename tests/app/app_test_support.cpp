#include "tests/app/app_test_support.h"

#include <windows.h>

#include <fstream>
#include <sstream>

std::wstring TestExeDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  return dir.substr(0, dir.rfind(L'\\'));
}

std::wstring WriteSettings(const testsupport::ScratchDir& dir, const std::string& inner,
                           const wchar_t* name) {
  const std::wstring path = dir.Join(name);
  testsupport::WriteTextFile(
      path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillrun>" + inner + "</Quillrun>\n");
  return path;
}

std::string GoldenText(const std::string& group, const std::string& name) {
  const std::wstring path = TestExeDir() + L"\\golden\\" + std::wstring(group.begin(), group.end()) + L"\\" +
                            std::wstring(name.begin(), name.end());
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
