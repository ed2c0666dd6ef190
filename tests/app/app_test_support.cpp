/*
 * Writes settings files into a scratch folder, wrapped in the Quillrun root element, and reads
 * golden files from the golden folder beside the test executable.
 */
#include "tests/app/app_test_support.h"

std::wstring WriteSettings(const testsupport::ScratchDir& dir, const std::string& inner,
                           const wchar_t* name) {
  const std::wstring path = dir.Join(name);
  testsupport::WriteTextFile(
      path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillrun>" + inner + "</Quillrun>\n");
  return path;
}

std::string GoldenText(const std::string& group, const std::string& name) {
  // Narrow names are widened one char at a time, so only ASCII group and file names map correctly.
  const std::wstring path = ExeDir() + L"\\golden\\" + std::wstring(group.begin(), group.end()) + L"\\" +
                            std::wstring(name.begin(), name.end());
  std::string text;
  ReadBytes(path, text);
  return text;
}
