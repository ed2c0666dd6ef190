// The controller's attribution steps, run on its own members: what reaches
// the disk and the registry after a download, at start-up and at quit.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mini_manager.h"
#include "app/url_protocol.h"
#include "bus/control_base.h"
#include "bus/report_messages.h"
#include "attribution_test_support.h"
#include "common/json_text.h"
#include "common/config_file.h"
#include "common/format.h"
#include "common/path_util.h"
#include "tests/support/test_support.h"
#include "tests/app/mini_manager_test_access.h"
#include "ui/program_windows_factory.h"

using testsupport::ScratchDir;
using testsupport::WriteTextFile;

namespace {

// Builds a real MiniManager with the program's window factory. Its install path points at a
// Morvessa folder, with a launcher subfolder, inside the scratch folder.
class MiniManagerAttributionTest : public testing::Test {
 protected:
  void SetUp() override {
    manager_ = std::make_shared<MiniManager>(MakeProgramWindows);
    state().install_path() = dir_.Join(L"Morvessa");
    ASSERT_TRUE(CreateDirectoryRecursive((state().install_path() + L"\\launcher").c_str()));
  }

  // Returned by value, but the wrapper holds a reference, so values assigned through it land in
  // the manager itself.
  MiniManagerTestAccess state() { return TestAccess(*manager_); }

  ScratchDir dir_;
  std::shared_ptr<MiniManager> manager_;
};

}  // namespace

TEST_F(MiniManagerAttributionTest, DownloadSuccessRegistersProtocolWritesIdAndDropsDatabases) {
  // Points appdata at the scratch folder. The brov_launcher databases and the .reg file below are
  // both placed and checked there.
  ScopedEnv appData(L"appdata", dir_.path().c_str());
  // The process id keeps runs apart in HKCU\Software\Classes. The launcher executable is named
  // after the protocol, and the key checked below carries that same name.
  const std::wstring protocol = StringPrintfW(L"QuillrunTestLauncher%lu", GetCurrentProcessId());
  state().launcher_exe_path() = state().install_path() + L"\\launcher\\" + protocol + L".exe";
  // Given relative to the install path; the file the test writes and reads is
  // install_path\launcher\cfg.ini.
  state().launcher_cfg_path() = L"launcher\\cfg.ini";
  state().distribute_id() = L"dist_7";
  const std::wstring cfg = state().install_path() + L"\\launcher\\cfg.ini";
  ASSERT_TRUE(WriteConfigFileText(cfg, "{\"LauncherInfo\":{}}", true));
  ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"brov_launcher").c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(dir_.Join(L"brov_launcher\\test_launcher.db"), "db"));
  ASSERT_TRUE(WriteTextFile(dir_.Join(L"brov_launcher\\production_launcher.db"), "db"));

  manager_->OnDownloadSuccess();

  const std::wstring key = L"Software\\Classes\\" + protocol + L"\\Shell\\Open\\Command";
  wchar_t command[512] = {};
  // One wchar_t of room is held back so the buffer stays null-terminated even if the value fills
  // it.
  DWORD bytes = sizeof(command) - sizeof(wchar_t);
  EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, nullptr, command, &bytes), ERROR_SUCCESS);
  // Cleans up the test's key before the value is compared.
  SHDeleteKeyW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + protocol).c_str());
  // The registered command is the quoted executable path followed by a quoted %1.
  EXPECT_EQ(std::wstring(command), L"\"" + state().launcher_exe_path() + L"\" \"%1\"");
  EXPECT_TRUE(FileExists(dir_.Join(protocol + L".reg")));

  std::string text;
  Json::Value root;
  ASSERT_TRUE(ReadConfigFileText(cfg, true, text));
  ASSERT_TRUE(json_parse_text(text.c_str(), root));
  EXPECT_EQ(root["LauncherInfo"]["DistributeID"].asString(), "dist_7");

  EXPECT_FALSE(FileExists(dir_.Join(L"brov_launcher\\test_launcher.db")));
  EXPECT_FALSE(FileExists(dir_.Join(L"brov_launcher\\production_launcher.db")));
}

TEST_F(MiniManagerAttributionTest, AFailedProtocolIsLoggedAndTheRestStillRuns) {
  ScopedEnv appData(L"appdata", dir_.path().c_str());
  // An executable name that makes the protocol step fail, as the expected log line shows; the
  // distribution id must still reach the config afterwards.
  state().launcher_exe_path() = state().install_path() + L"\\-.exe";
  state().launcher_cfg_path() = L"cfg.ini";
  state().distribute_id() = L"dist_8";
  ASSERT_TRUE(WriteConfigFileText(state().install_path() + L"\\cfg.ini", "{\"LauncherInfo\":{}}", true));
  LogCapture log;
  manager_->OnDownloadSuccess();
  EXPECT_TRUE(log.Contains(L"[MiniManager][OnDownloadSuccess] write url protocol failed " +
                           state().launcher_exe_path()));
  std::string text;
  ASSERT_TRUE(ReadConfigFileText(state().install_path() + L"\\cfg.ini", true, text));
  EXPECT_NE(text.find("dist_8"), std::string::npos);
}

// Under the machine's own common application-data folder, wherever the
// environment points ProgramData.
TEST_F(MiniManagerAttributionTest, PromoteIdFileGoesUnderTheMachinesProgramData) {
  // Read from the shell before ProgramData is redirected. The target is a per-process folder under
  // intl_ua in the real machine folder, and it is removed at the end.
  wchar_t common[MAX_PATH] = {};
  ASSERT_TRUE(
      SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common)));
  const std::wstring folder =
      std::wstring(common) + L"\\intl_ua\\quillrun-test-" + std::to_wstring(GetCurrentProcessId());
  ScopedEnv programData(L"ProgramData", dir_.path().c_str());
  // The game id is just the last path component, for example quillrun-test-1234.
  state().intl_game_id() = folder.substr(folder.find_last_of(L'\\') + 1);
  state().promote_id() = L"X7Q2";
  manager_->WritePromoteId();
  EXPECT_EQ(FileBytes(folder + L"\\X7Q2.pv.intl"), "X7Q2");
  // Nothing may appear under the redirected ProgramData.
  EXPECT_FALSE(PathIsDirectoryW(dir_.Join(L"intl_ua").c_str()));
  // Removes only this run's file and folder; intl_ua itself is left in place.
  DeleteFileW((folder + L"\\X7Q2.pv.intl").c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST_F(MiniManagerAttributionTest, QuitRemovalTakesOnlyTheInstallFolder) {
  // A literal %TEMP% folder name: removal must take that folder as named and leave its sibling
  // Morvessa alone.
  state().install_path() = dir_.Join(L"%TEMP%");
  ASSERT_TRUE(CreateDirectoryRecursive((state().install_path() + L"\\Game\\bin").c_str()));
  ASSERT_TRUE(WriteTextFile(state().install_path() + L"\\Game\\bin\\part.pak", "x"));
  manager_->RecordInstallDir(state().install_path(), true);  // as the folder stage does for a folder it made
  manager_->RemoveInstallDir();
  EXPECT_FALSE(PathIsDirectoryW(state().install_path().c_str()));
  EXPECT_TRUE(PathIsDirectoryW(dir_.Join(L"Morvessa").c_str()));
}

// The folder this run made goes only while its path still names that very
// folder: one put in its place after the record (the first renamed away, a
// new one made) stays, and so does the first.
TEST_F(MiniManagerAttributionTest, QuitRemovalSparesAFolderPutInPlaceOfTheRecordedOne) {
  // The recorded folder is renamed away and a new one is made at the same path. Removal must see
  // that the path no longer names the recorded folder and keep both.
  const std::wstring game = state().install_path();
  manager_->RecordInstallDir(game, true);
  ASSERT_TRUE(manager_->WillRemoveInstallDir());
  ASSERT_TRUE(MoveFileW(game.c_str(), dir_.Join(L"aside").c_str()));
  ASSERT_TRUE(CreateDirectoryW(game.c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(game + L"\\precious.txt", "keep"));
  LogCapture log;
  manager_->RemoveInstallDir();
  EXPECT_EQ(FileBytes(game + L"\\precious.txt"), "keep");
  EXPECT_TRUE(PathIsDirectoryW(dir_.Join(L"aside\\launcher").c_str()));
  EXPECT_TRUE(log.Contains(L"not the folder this run made"));
}

// The crash report goes straight to the reporter, never over the bus:
// without one nothing is sent, and the crash path stays silent.
TEST_F(MiniManagerAttributionTest, CrashReportWithoutReporterSendsNothingAndLogsNothing) {
  struct BusReports : control_base {
    BusReports() {
      register_message_service<i_service_data_report>(
          [this](const std::shared_ptr<i_service_data_report>&) { ++count; });
    }
    int count = 0;
  } bus;
  // No reporter: the crash report then has nowhere to go.
  state().qos().reset();
  LogCapture log;
  manager_->ReportCrash("0040ABCD");
  EXPECT_EQ(0, bus.count);
  // Not merely no matching line: no log line at all may be written.
  EXPECT_EQ(std::vector<std::wstring>(), log.lines());
}
