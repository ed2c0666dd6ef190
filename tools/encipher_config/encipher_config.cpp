// encipher_config: writes a settings file such as "Quillrun.xml" enciphered
// with this build's file cipher key, as the program reads it outside debug
// mode; "-d" turns an enciphered file back into plain text.
//
//   encipher_config.exe plain.xml Quillrun.xml
//   encipher_config.exe -d Quillrun.xml plain.xml
#include <cstdio>
#include <cwchar>
#include <string>

#include "common/config_file.h"

int wmain(int argc, wchar_t** argv) {
  bool decipher = argc == 4 && std::wcscmp(argv[1], L"-d") == 0;
  if (argc != 3 && !decipher) {
    std::fprintf(stderr, "usage: encipher_config [-d] <input> <output>\n");
    return 2;
  }
  const wchar_t* input = argv[decipher ? 2 : 1];
  const wchar_t* output = argv[decipher ? 3 : 2];
  std::string text;
  if (!ReadConfigFileText(input, decipher, text)) {
    std::fprintf(stderr, "cannot read %ls\n", input);
    return 1;
  }
  if (!WriteConfigFileText(output, text, !decipher)) {
    std::fprintf(stderr, "cannot write %ls\n", output);
    return 1;
  }
  return 0;
}
