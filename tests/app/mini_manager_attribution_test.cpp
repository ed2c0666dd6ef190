// The controller's attribution steps, run on its own members: what reaches
// the disk and the registry after a download, at start-up and at quit.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <json/json.h>

#include <memory>
#include <string>

#include "app/mini_manager.h"
#include "app/url_protocol.h"
#include "attribution_test_support.h"
#include "common/json_text.h"
#include "common/config_file.h"
#include "common/format.h"
#include "common/path_util.h"
#include "tests/support/test_support.h"
#include "ui/program_windows_factory.h"

using testsupport::ScratchDir;
using testsupport::WriteTextFile;

namespace {

class MiniManagerAttributionTest : public testing::Test {
 protected:
  void SetUp() override {
    manager_ = std::make_shared<MiniManager>(MakeProgramWindows);
    manager_->install_path_ = dir_.Join(L"Morvessa");
    ASSERT_TRUE(CreateDirectoryRecursive((manager_->install_path_ + L"\\launcher").c_str()));
  }

  ScratchDir dir_;
  std::shared_ptr<MiniManager> manager_;
};

}  // namespace

TEST_F(MiniManagerAttributionTest, DownloadSuccessRegistersProtocolWritesIdAndDropsDatabases) {
  ScopedEnv appData(L"appdata", dir_.path().c_str());
  const std::wstring protocol = StringPrintfW(L"QuillrunTestLauncher%lu", GetCurrentProcessId());
  manager_->launcher_exe_path_ = manager_->install_path_ + L"\\launcher\\" + protocol + L".exe";
  manager_->launcher_cfg_path_ = L"launcher\\cfg.ini";
  manager_->distribute_id_ = L"dist_7";
  const std::wstring cfg = manager_->install_path_ + L"\\launcher\\cfg.ini";
  ASSERT_TRUE(WriteConfigFileText(cfg, "{\"LauncherInfo\":{}}", true));
  ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"brov_launcher").c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(dir_.Join(L"brov_launcher\\test_launcher.db"), "db"));
  ASSERT_TRUE(WriteTextFile(dir_.Join(L"brov_launcher\\production_launcher.db"), "db"));

  manager_->OnDownloadSuccess();

  const std::wstring key = L"Software\\Classes\\" + protocol + L"\\Shell\\Open\\Command";
  wchar_t command[512] = {};
  DWORD bytes = sizeof(command) - sizeof(wchar_t);
  EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, nullptr, command, &bytes), ERROR_SUCCESS);
  SHDeleteKeyW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + protocol).c_str());
  EXPECT_EQ(std::wstring(command), L"\"" + manager_->launcher_exe_path_ + L"\" \"%1\"");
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
  manager_->launcher_exe_path_ = manager_->install_path_ + L"\\-.exe";
  manager_->launcher_cfg_path_ = L"cfg.ini";
  manager_->distribute_id_ = L"dist_8";
  ASSERT_TRUE(WriteConfigFileText(manager_->install_path_ + L"\\cfg.ini", "{\"LauncherInfo\":{}}", true));
  LogCapture log;
  manager_->OnDownloadSuccess();
  EXPECT_TRUE(log.Contains(L"[MiniManager][OnDownloadSuccess] write url protocol failed " +
                           manager_->launcher_exe_path_));
  std::string text;
  ASSERT_TRUE(ReadConfigFileText(manager_->install_path_ + L"\\cfg.ini", true, text));
  EXPECT_NE(text.find("dist_8"), std::string::npos);
}

TEST_F(MiniManagerAttributionTest, PromoteIdFileGoesUnderProgramData) {
  ScopedEnv programData(L"ProgramData", dir_.path().c_str());
  manager_->intl_game_id_ = L"1234";
  manager_->promote_id_ = L"X7Q2";
  manager_->WritePromoteId();
  EXPECT_EQ(FileBytes(dir_.Join(L"intl_ua\\1234\\X7Q2.pv.intl")), "X7Q2");
}

TEST_F(MiniManagerAttributionTest, QuitRemovalTakesOnlyTheInstallFolder) {
  manager_->install_path_ = dir_.Join(L"%TEMP%");
  ASSERT_TRUE(CreateDirectoryRecursive((manager_->install_path_ + L"\\Game\\bin").c_str()));
  ASSERT_TRUE(WriteTextFile(manager_->install_path_ + L"\\Game\\bin\\part.pak", "x"));
  manager_->RemoveInstallDir();
  EXPECT_FALSE(PathIsDirectoryW(manager_->install_path_.c_str()));
  EXPECT_TRUE(PathIsDirectoryW(dir_.Join(L"Morvessa").c_str()));
}

TEST_F(MiniManagerAttributionTest, CrashReportWithoutReporterDoesNothing) {
  manager_->qos_.reset();
  manager_->ReportCrash("0040ABCD");
}
