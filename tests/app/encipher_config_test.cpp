// The settings cipher tool: its output is what the settings store reads
// outside debug mode, and "-d" gives the plain text back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/config.h"
#include "common/config_file.h"
#include "common/path_util.h"

namespace {

// Starts the tool from the test's folder with that folder as its working directory, so bare file
// names resolve there. It waits up to 30 seconds and returns the exit code. It returns 0xFFFFFFFF
// if the process cannot start, and a process still running after the wait reports STILL_ACTIVE.
DWORD RunTool(const std::wstring& arguments) {
  std::wstring exe = PathJoin(GetExeDir(), L"encipher_config.exe");
  // CreateProcessW may modify its command-line buffer, so a writable std::wstring is passed
  // through &commandLine[0].
  std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, GetExeDir(),
                      &startup, &info))
    return 0xFFFFFFFF;
  WaitForSingleObject(info.hProcess, 30000);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return code;
}

TEST(EncipherConfig, OutputReadsAsTheProgramsSettings) {
  const std::string plain =
      "<?xml version=\"1.0\" "
      "encoding=\"UTF-8\"?>\n<Quillrun><Product><GameID>2001446</GameID></Product></Quillrun>\n";
  std::wstring plainPath = PathJoin(GetExeDir(), L"plain.xml");
  std::wstring cipherPath = PathJoin(GetExeDir(), L"Quillrun.xml");
  std::wstring backPath = PathJoin(GetExeDir(), L"back.xml");
  ASSERT_TRUE(WriteConfigFileText(plainPath, plain, false));

  // Exit code 0 means success. The enciphered output must hide the tag text, yet still read back
  // through CConfig opened with true.
  ASSERT_EQ(RunTool(L"plain.xml Quillrun.xml"), 0u);
  std::string raw;
  ASSERT_TRUE(ReadConfigFileText(cipherPath, false, raw));
  EXPECT_EQ(raw.find("GameID"), std::string::npos) << "the file is enciphered";
  CConfig config;
  config.Open(cipherPath, true);
  EXPECT_EQ(config.GetString(L"Quillrun\\Product\\GameID", L""), L"2001446");

  ASSERT_EQ(RunTool(L"-d Quillrun.xml back.xml"), 0u);
  std::string back;
  ASSERT_TRUE(ReadConfigFileText(backPath, false, back));
  EXPECT_EQ(back, plain);

  // Exit code 1 means the input file could not be read, and 2 means the argument count was wrong.
  EXPECT_EQ(RunTool(L"missing.xml out.xml"), 1u);
  EXPECT_EQ(RunTool(L"only-one"), 2u);
}

}  // namespace
