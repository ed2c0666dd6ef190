// The completed stage: starting the launcher through the process seam, the
// start-game button, the "launch_game" report and the autorun value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mini_manager.h"
#include "app/stage_completed.h"
#include "app/ui_seams.h"
#include "bus/control_base.h"
#include "bus/report_messages.h"
#include "common/config_file.h"
#include "common/path_util.h"
#include "tests/app/stage_machine_fakes.h"

namespace {

constexpr wchar_t kRunValueName[] = L"MorvessaLauncherTest";

void WriteSettings(int launchShouldSure) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillrun>\n"
      "  <UISetting><LaunchShouldSure>" +
      std::to_string(launchShouldSure) +
      "</LaunchShouldSure></UISetting>\n"
      "  <AutoRun><RegKeyName>MorvessaLauncherTest</RegKeyName>"
      "<AutoRunPath>client_launcher.exe</AutoRunPath><AutoRunParam></AutoRunParam></AutoRun>\n"
      "</Quillrun>\n";
  ASSERT_TRUE(WriteConfigFileText(PathJoin(GetExeDir(), L"Quillrun.xml"), xml, true));
}

struct Launch {
  std::wstring file;
  std::wstring directory;  // empty: none given
  bool hadVerb;
  int show;
  ULONG mask;
};

struct ReportCatcher : control_base {
  ReportCatcher() {
    register_message_service<i_service_data_report>(
        [this](const std::shared_ptr<i_service_data_report>& report) { reports.push_back(*report); });
  }
  std::vector<i_service_data_report> reports;
};

bool ReadRunValue(std::wstring& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ,
                    &key))
    return false;
  wchar_t data[512] = {};
  DWORD bytes = sizeof(data) - sizeof(wchar_t);
  bool found =
      RegQueryValueExW(key, kRunValueName, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &bytes) == 0;
  RegCloseKey(key);
  out = data;
  return found;
}

class StageCompletedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStartProcessExHandlerForTest([this](SHELLEXECUTEINFOW* info) -> BOOL {
      launches_.push_back({info->lpFile ? info->lpFile : L"", info->lpDirectory ? info->lpDirectory : L"",
                           info->lpVerb != nullptr, info->nShow, info->fMask});
      if (launchError_ != 0) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
        SetLastError(launchError_);
        return FALSE;
      }
      info->hInstApp = reinterpret_cast<HINSTANCE>(42);
      return TRUE;
    });
    SetMessageBoxHandlerForTest([this](HWND, const wchar_t* text, const wchar_t* caption, UINT) {
      boxes_.push_back(std::wstring(caption) + L"|" + text);
      return IDOK;
    });
    manager_ = std::make_shared<MiniManager>();
    ASSERT_TRUE(manager_->CreateWnd(false));
    for (StageType type : {STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE, STAGE_INSTALL_GAME})
      record_.onRun[type] = {{WM_STAGE_SUCCEEDED, 0}};
    manager_->SetStageFactory([this](StageType type, MiniManager* manager) -> std::unique_ptr<StageBase> {
      if (type == STAGE_COMPLETED) return std::make_unique<StageCompleted>(manager);
      return std::make_unique<FakeStage>(manager, type, record_);
    });
  }
  void TearDown() override {
    manager_->UnInit();
    SetStartProcessExHandlerForTest(nullptr);
    SetMessageBoxHandlerForTest(nullptr);
  }

  StageRecord record_;
  std::shared_ptr<MiniManager> manager_;
  std::vector<Launch> launches_;
  std::vector<std::wstring> boxes_;
  DWORD launchError_ = 0;
  ReportCatcher catcher_;
};

TEST_F(StageCompletedTest, StartsTheLauncherAtOnceAndTheRunEndsWithZero) {
  WriteSettings(0);
  manager_->StartSelectDir();
  ASSERT_TRUE(PumpUntilQuit(5000));
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0].file, kFakeLauncherPath);
  EXPECT_EQ(launches_[0].directory, L"") << "the first start gives no folder";
  EXPECT_FALSE(launches_[0].hadVerb);
  EXPECT_EQ(launches_[0].show, SW_SHOW);
  EXPECT_EQ(launches_[0].mask, static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS));
  EXPECT_EQ(manager_->GetExitCode(), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StageCompletedTest, WaitsForTheStartButtonWhenTheLaunchMustBeConfirmed) {
  WriteSettings(1);
  manager_->StartSelectDir();
  PumpPending();
  EXPECT_TRUE(launches_.empty());
  ASSERT_NE(manager_->current_stage(), nullptr);
  EXPECT_EQ(manager_->current_stage()->GetStageType(), STAGE_COMPLETED);

  manager_->OnClickStartGameBtn();
  ASSERT_TRUE(PumpUntilQuit(5000));
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0].directory, L"C:\\Games\\Morvessa") << "started in its own folder";
  EXPECT_EQ(manager_->GetExitCode(), 0);
  ASSERT_EQ(catcher_.reports.size(), 1u);
  EXPECT_EQ(catcher_.reports[0].action, "launch_game");
  EXPECT_EQ(catcher_.reports[0].ext_content, "{\"error_code\":0}\n");
}

TEST_F(StageCompletedTest, FailedStartGivesItsErrorCodeAndARestartFailureTellsTheUser) {
  WriteSettings(0);
  launchError_ = ERROR_ACCESS_DENIED;
  manager_->StartSelectDir();
  PumpPending();
  EXPECT_EQ(manager_->GetExitCode(), static_cast<int32_t>(ERROR_ACCESS_DENIED));
  ASSERT_NE(manager_->current_stage(), nullptr) << "the completed stage stays for the start button";

  launchError_ = ERROR_BAD_EXE_FORMAT;
  manager_->OnClickStartGameBtn();
  ASSERT_TRUE(PumpUntilQuit(5000));
  ASSERT_EQ(catcher_.reports.size(), 1u);
  EXPECT_EQ(catcher_.reports[0].ext_content, "{\"error_code\":193}\n");
  ASSERT_EQ(boxes_.size(), 1u);
  // The box names the launch's own error, whatever the report did to the
  // thread's last error since.
  EXPECT_EQ(boxes_[0].rfind(L"error|", 0), 0u);
  EXPECT_NE(boxes_[0].find(L"193"), std::wstring::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find(L"C:\\Games\\Morvessa"), std::wstring::npos);
  EXPECT_EQ(manager_->GetExitCode(), static_cast<int32_t>(ERROR_ACCESS_DENIED)) << "quitting keeps the code";
}

TEST_F(StageCompletedTest, AutoRunValueIsWrittenOnlyWhenAsked) {
  WriteSettings(0);
  std::wstring data;
  manager_->game_auto_run_ = false;
  manager_->StartSelectDir();
  ASSERT_TRUE(PumpUntilQuit(5000));
  EXPECT_FALSE(ReadRunValue(data));

  auto second = std::make_shared<MiniManager>();
  ASSERT_TRUE(second->CreateWnd(false));
  StageRecord record;
  for (StageType type : {STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE, STAGE_INSTALL_GAME})
    record.onRun[type] = {{WM_STAGE_SUCCEEDED, 0}};
  second->SetStageFactory([&record](StageType type, MiniManager* manager) -> std::unique_ptr<StageBase> {
    if (type == STAGE_COMPLETED) return std::make_unique<StageCompleted>(manager);
    return std::make_unique<FakeStage>(manager, type, record);
  });
  second->game_auto_run_ = true;
  second->StartSelectDir();
  ASSERT_TRUE(PumpUntilQuit(5000));
  ASSERT_TRUE(ReadRunValue(data));
  // The parameter is empty; the space before it stays.
  EXPECT_EQ(data, L"C:\\Games\\Morvessa\\client_launcher.exe ");
  second->UnInit();
  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_WRITE, &key);
  RegDeleteValueW(key, kRunValueName);
  RegCloseKey(key);
}

}  // namespace
