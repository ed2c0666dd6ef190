// Prints every command-line answer for the arguments it was started with,
// so tests check them against real command lines. "--touch-debug-ini"
// creates debug.ini beside the executable after the first debug-mode query.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/cmdline.h"
#include "common/path_util.h"
#include "common/text_convert.h"

int main(int argc, char** argv) {
  bool debug = IsDebugMode();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--touch-debug-ini") == 0) {
      std::wstring ini = PathJoin(GetExeDir(), L"debug.ini");
      FILE* file = _wfopen(ini.c_str(), L"w");
      if (file) std::fclose(file);
    }
  }
  std::string dir;
  WideToUtf8String(GetCmdLineInstallDir(), dir);
  std::printf("silent=%d skip=%d start=%d debug=%d debug2=%d dpi=%d dir=[%s]\n", IsSilentInstall(),
              HasSkipSelDirSwitch(), IsStartAfterInstall(), debug, IsDebugMode(), GetUiDpiSetting(),
              dir.c_str());
  // The arguments as the switches see them, and as the run time's ANSI
  // vector has them, each in angle brackets.
  std::string wide, ansi;
  for (const std::wstring& argument : CommandLineArguments()) wide += "<" + Utf8FromWide(argument) + ">";
  for (int i = 1; i < argc; ++i) {
    std::string utf8;
    ansi += "<" + (AnsiToUtf8(argv[i], utf8) ? utf8 : std::string("?")) + ">";
  }
  std::printf("wide=%s\nansi=%s\n", wide.c_str(), ansi.c_str());
  return 0;
}
