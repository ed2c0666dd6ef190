// The folder selection stage: where its proposal comes from, the checks it
// shows, a picked folder, and the confirmation over fake drives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mini_manager.h"
#include "app/folder_grant.h"
#include "app/stage_select_dir.h"
#include "bus/control_base.h"
#include "bus/repo_messages.h"
#include "common/path_util.h"
#include "common/logger.h"
#include "common/scoped_handle.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_drives.h"
#include "tests/app/folder_rights.h"
#include "tests/app/mini_manager_test_access.h"
#include "tests/app/recording_main_view.h"
#include "tests/app/stage_test_support.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
constexpr wchar_t kUninstall[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qek_launcher";

class RepoSizeService : public control_base {
 public:
  explicit RepoSizeService(uint64_t size) {
    register_message_service<i_service_get_repo_info>(
        [size](const std::shared_ptr<i_service_get_repo_info>& query) {
          query->repo_info.total_uncompress_size = size;
        });
  }
};

// The folder step's part of the main window: the install button and the
// error line, as last set.
class FolderView : public RecordingMainView {
 public:
  enum ButtonState { kNeverSet, kDisabled, kEnabled };
  ButtonState installButton = kNeverSet;
  bool errorShown = false;
  std::wstring errorText;

  void EnableInstallButton(bool enable) override { installButton = enable ? kEnabled : kDisabled; }
  void ShowErrorInfo(bool show, const std::wstring& text) override {
    errorShown = show;
    errorText = text;
  }
  std::wstring SizeMessageText(SizeMessage size, uint64_t) const override {
    return size == SizeMessage::kNoSpace ? L"no space" : L"install size";
  }
};

class StageSelectDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteFileW((ExeDir() + L"\\Local.xml").c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kUninstall);
    // M: and N: are no drives of the Wine prefix: paths on them never exist.
    drives_.drives[L"M:\\"] = FakeDrive{DRIVE_FIXED, 50 * kGiB, 100 * kGiB, true};
    drives_.drives[L"N:\\"] = FakeDrive{DRIVE_FIXED, 1 * kGiB, 100 * kGiB, false};
  }
  void TearDown() override { RegDeleteKeyW(HKEY_CURRENT_USER, kUninstall); }

  void WriteSettings(const std::string& extra) {
    ASSERT_TRUE(testsupport::WriteTextFile(
        ExeDir() + L"\\Quillrun.xml",
        "<?xml version=\"1.0\"?>\n<Quillrun><Product><ProductName>Morvessa</ProductName></Product>"
        "<GameParam><MinNeedSize>2097152</MinNeedSize>" +
            extra + "</GameParam></Quillrun>\n"));
  }

  void MakeStage(const std::string& extra = std::string()) {
    WriteSettings(extra);
    controller_.reset(new TestController);
    stage_.reset(new StageSelectDir(&controller_->manager()));
    stage_->SetDriveQueries(&drives_);
    ASSERT_TRUE(stage_->Init());
  }

  // The stage as the controller starts it, over a view that keeps what the
  // folder step shows; running_ is the stage.
  void StartUnderController(const std::string& extra = std::string()) {
    WriteSettings(extra);
    controller_.reset(new TestController([this](WindowOwner*) {
      ProgramWindows windows;
      auto view = std::make_unique<FolderView>();
      view_ = view.get();
      windows.main = std::move(view);
      return windows;
    }));
    manager().SetStageFactory([this](StageType, MiniManager* owner) -> std::unique_ptr<StageBase> {
      auto stage = std::make_unique<StageSelectDir>(owner);
      stage->SetDriveQueries(&drives_);
      running_ = stage.get();
      return stage;
    });
    manager().StartSelectDir();
    ASSERT_EQ(manager().current_stage(), running_);
  }

  MiniManager& manager() { return controller_->manager(); }

  FakeDrives drives_;
  std::unique_ptr<TestController> controller_;
  std::unique_ptr<StageSelectDir> stage_;
  FolderView* view_ = nullptr;
  StageSelectDir* running_ = nullptr;
};

TEST_F(StageSelectDirTest, NothingRecordedProposesTheDefaultDrive) {
  MakeStage();
  EXPECT_FALSE(stage_->HasLastFolder());
  EXPECT_EQ(2 * kGiB, stage_->GetNeededSize());
  stage_->run();
  EXPECT_EQ(L"M:\\Morvessa", stage_->GetChosenDir());
  EXPECT_EQ(L"M:\\Morvessa", stage_->GetInstallPath());
  EXPECT_EQ(L"TXT_GAME_INSTALL_SIZE", stage_->GetMessageText());
}

TEST_F(StageSelectDirTest, RecordedDownloadWithoutFolderProposesProgramFiles) {
  ASSERT_TRUE(
      testsupport::WriteTextFile(ExeDir() + L"\\Local.xml",
                                 "<?xml version=\"1.0\"?>\n<Quillrun><DLRecord><HasDownLoad>1</HasDownLoad>"
                                 "</DLRecord></Quillrun>\n"));
  MakeStage();
  EXPECT_TRUE(stage_->HasLastFolder());
  EXPECT_EQ(L"C:\\Program Files (x86)", stage_->GetChosenDir());
}

TEST_F(StageSelectDirTest, TheRecordedFolderIsProposedAsSaved) {
  {
    CConfig record;
    record.Open(ExeDir() + L"\\Local.xml", false);
    ASSERT_TRUE(record.SetHasDownLoad());
    ASSERT_TRUE(record.SetSelectPath(L"M:\\My  Games"));
  }
  MakeStage();
  EXPECT_TRUE(stage_->HasLastFolder());
  EXPECT_EQ(L"M:\\My  Games", stage_->GetChosenDir());
}

TEST_F(StageSelectDirTest, InstalledLauncherFolderWins) {
  testsupport::ScratchDir scratch;
  const std::wstring icon = scratch.Join(L"launcher.exe");
  ASSERT_TRUE(testsupport::WriteTextFile(icon, "x"));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_CURRENT_USER, kUninstall, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  RegSetValueExW(key, L"DisplayIcon", 0, REG_SZ, reinterpret_cast<const BYTE*>(icon.c_str()),
                 static_cast<DWORD>((icon.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  MakeStage();
  EXPECT_TRUE(stage_->HasLastFolder());
  EXPECT_EQ(scratch.path(), stage_->GetChosenDir());
}

TEST_F(StageSelectDirTest, RecheckFollowsTheRepositorySize) {
  MakeStage();
  stage_->run();
  EXPECT_TRUE(stage_->RecheckPath());
  EXPECT_EQ(L"current path available!", stage_->GetMessageText());
  {
    RepoSizeService repo(60 * kGiB);
    EXPECT_FALSE(stage_->RecheckPath());
    EXPECT_EQ(60 * kGiB, stage_->GetNeededSize());
    EXPECT_EQ(L"TIPS_NO_SPACE", stage_->GetMessageText());
  }
}

TEST_F(StageSelectDirTest, PickedFolders) {
  MakeStage();
  stage_->AcceptPickedFolder(L"N:\\");
  EXPECT_EQ(L"N:\\Morvessa", stage_->GetChosenDir());
  EXPECT_EQ(L"TIPS_NO_SPACE", stage_->GetMessageText());  // 1 GiB free, 2 needed
  stage_->AcceptPickedFolder(L"M:");
  EXPECT_EQ(L"M:\\Morvessa", stage_->GetChosenDir());
  stage_->AcceptPickedFolder(L"M:\\Games\\");
  EXPECT_EQ(L"M:\\Games", stage_->GetChosenDir());
  EXPECT_EQ(L"M:\\Games\\Morvessa", stage_->GetInstallPath());
  stage_->AcceptPickedFolder(L"M:\\$Recycle.Bin\\x");
  EXPECT_EQ(L"TIPS_RECYCLE_PATH", stage_->GetMessageText());
}

TEST_F(StageSelectDirTest, LauncherSubFolder) {
  MakeStage("<IsLauncher>1</IsLauncher><EnName>Game</EnName>");
  stage_->AcceptPickedFolder(L"M:\\Launcher");
  EXPECT_EQ(L"M:\\Launcher\\Game\\launcher", stage_->GetInstallPath());
}

TEST_F(StageSelectDirTest, ConfirmationRecordsTheChosenFolder) {
  testsupport::ScratchDir scratch;
  MakeStage();
  stage_->AcceptPickedFolder(scratch.Join(L"games"));
  stage_->DoSureDir();
  EXPECT_EQ(scratch.Join(L"games\\Morvessa"), stage_->GetInstallPath());
  ASSERT_TRUE(PumpUntil([&] { return controller_->recorder().Count(WM_STAGE_SUCCEEDED) == 1; }, 3000));
  CConfig local;
  local.Open(ExeDir() + L"\\Local.xml", false);
  EXPECT_EQ(1, local.GetInt(L"Quillrun\\DLRecord\\HasDownLoad", 0));
  EXPECT_EQ(scratch.Join(L"games"), local.GetString(L"Quillrun\\DLRecord\\SelectPath", L""));
}

// The confirmation records the folders it made above the install folder:
// a cancel then removes them while empty, never the one that was there.
TEST_F(StageSelectDirTest, CancellingRemovesTheEmptyFoldersTheConfirmationMade) {
  testsupport::ScratchDir scratch;
  const std::wstring existed = scratch.Join(L"Games");
  ASSERT_TRUE(CreateDirectoryW(existed.c_str(), nullptr));
  MakeStage();
  stage_->AcceptPickedFolder(scratch.Join(L"Games\\new1\\new2"));
  stage_->DoSureDir();
  ASSERT_EQ(scratch.Join(L"Games\\new1\\new2\\Morvessa"), stage_->GetInstallPath());
  ASSERT_TRUE(PathExists(stage_->GetInstallPath().c_str()));
  TestAccess(manager()).install_path() = stage_->GetInstallPath();
  ASSERT_TRUE(manager().WillRemoveInstallDir());
  manager().RemoveInstallDir();
  EXPECT_FALSE(PathExists(scratch.Join(L"Games\\new1").c_str())) << "an empty folder this run made stayed";
  EXPECT_TRUE(PathExists(existed.c_str())) << "a folder that was there went";
}

// The run will start what the folder holds elevated: a folder the
// confirmation made gets a protected list of its own in which the player's
// account (and no group) may only read and run until the install step; one
// the player already had is left as it was.
TEST_F(StageSelectDirTest, ConfirmationProtectsOnlyAFolderItMade) {
  testsupport::ScratchDir scratch;
  {
    // The player owns the shell; the program may run as another account.
    const ShellOwnedBy shell(OtherAccountSid());
    DaclWriteCapture capture;
    MakeStage();
    stage_->AcceptPickedFolder(scratch.Join(L"new"));
    stage_->DoSureDir();
    ASSERT_EQ(1u, capture.count());
    EXPECT_TRUE(capture.isProtected(0)) << "entries of the folder above would come in";
    const std::vector<AllowedEntry> entries = capture.entries(0);
    EXPECT_EQ(3u, entries.size()) << "SYSTEM, Administrators, the player";
    std::vector<AllowedEntry> player;
    for (const AllowedEntry& entry : entries) {
      if (entry.sid == OtherAccountSid()) {
        player.push_back(entry);
      } else {
        EXPECT_EQ(static_cast<DWORD>(FILE_ALL_ACCESS), entry.mask);
      }
    }
    ASSERT_EQ(1u, player.size()) << "the shell's owner, not the program's account or a group";
    EXPECT_EQ(kReadExecuteRights, player[0].mask) << "the player may change it before the install step";
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, player[0].flags);
    EXPECT_TRUE(TestAccess(controller_->manager()).install_dir_protected());
  }

  const std::wstring existing = scratch.Join(L"old\\Morvessa");
  ASSERT_TRUE(CreateDirectoryRecursive(existing.c_str()));
  const std::vector<BYTE> before = DaclBytes(existing);
  ASSERT_FALSE(before.empty());
  DaclWriteCapture capture;
  stage_.reset();
  MakeStage();
  stage_->AcceptPickedFolder(scratch.Join(L"old"));
  stage_->DoSureDir();
  EXPECT_EQ(existing, stage_->GetInstallPath());
  EXPECT_EQ(0u, capture.count());
  EXPECT_EQ(before, DaclBytes(existing));
  EXPECT_FALSE(TestAccess(controller_->manager()).install_dir_protected());
}

// "Local.xml" that cannot be written (a reader holds it without delete
// sharing, so the saved file cannot take its name): the stage still goes on
// with the folder (it is this run's), the file keeps what it held, and the
// lost record is logged.
TEST_F(StageSelectDirTest, ConfirmationWhoseRecordCannotBeSavedLogsIt) {
  static std::vector<std::wstring> lines;
  lines.clear();
  testsupport::ScratchDir scratch;
  MakeStage();
  const std::wstring local = ExeDir() + L"\\Local.xml";
  const std::string before = "<?xml version=\"1.0\"?>\n<Quillrun/>\n";
  ASSERT_TRUE(testsupport::WriteTextFile(local, before));
  ScopedHandle reader(CreateFileW(local.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(reader.is_valid());
  stage_->AcceptPickedFolder(scratch.Join(L"games"));
  SetDebugSinkForTest([](const wchar_t* line) { lines.push_back(line); });
  stage_->DoSureDir();
  SetDebugSinkForTest(nullptr);
  reader.reset();
  ASSERT_TRUE(PumpUntil([&] { return controller_->recorder().Count(WM_STAGE_SUCCEEDED) == 1; }, 3000));
  std::string bytes;
  ReadBytes(local, bytes);
  EXPECT_EQ(bytes, before) << "nothing half written";
  bool logged = false;
  for (const std::wstring& line : lines)
    logged = logged || line.find(L"download record not saved") != std::wstring::npos;
  EXPECT_TRUE(logged);
}

// A folder the install button's re-check refuses stays shown with its
// reason and the button disabled, until a folder that passes is picked. An
// install folder that cannot be made of the picked one is refused at once.
TEST_F(StageSelectDirTest, RefusedFolderDisablesInstallUntilAGoodOne) {
  drives_.drives[L"O:\\"] = FakeDrive{DRIVE_FIXED, 200 * kGiB, 300 * kGiB, true};
  const std::string longName(70, 'E');
  const std::wstring longFolder = L"M:\\" + std::wstring(190, L'd');
  struct Case {
    const char* refusal;
    std::string settings;
    std::wstring picked;
    uint64_t repoSize;
    std::wstring reason;
    FolderView::ButtonState afterPick;
  };
  const Case cases[] = {
      {"too little space", "", L"M:\\Games", 150 * kGiB, L"no space", FolderView::kEnabled},
      // The folder passes the check, the install folder made of it is too long.
      {"install folder too long", "<EnName>" + longName + "</EnName>", longFolder, 0,
       L"TIPS_INSTALL_PATH_TOO_LONG", FolderView::kDisabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    StartUnderController(c.settings);
    running_->AcceptPickedFolder(c.picked);
    ASSERT_EQ(view_->installButton, c.afterPick);
    {
      RepoSizeService repo(c.repoSize);
      manager().ConfirmInstallDir();
    }
    EXPECT_EQ(view_->installButton, FolderView::kDisabled);
    EXPECT_TRUE(view_->errorShown);
    EXPECT_EQ(view_->errorText, c.reason);
    EXPECT_EQ(controller_->recorder().Count(WM_STAGE_SUCCEEDED), 0u);

    running_->AcceptPickedFolder(L"O:\\Games");
    EXPECT_EQ(view_->installButton, FolderView::kEnabled);
    EXPECT_FALSE(view_->errorShown);
  }
}

TEST_F(StageSelectDirTest, InstallButtonAfterQuitMakesNoFolderAndRecordsNothing) {
  testsupport::ScratchDir scratch;
  drives_.drives[scratch.path().substr(0, 3)] = FakeDrive{DRIVE_FIXED, 50 * kGiB, 100 * kGiB, true};
  StartUnderController();
  running_->AcceptPickedFolder(scratch.Join(L"games"));
  ASSERT_EQ(view_->installButton, FolderView::kEnabled) << view_->errorText;
  std::string localBefore, localAfter;
  ReadBytes(ExeDir() + L"\\Local.xml", localBefore);
  manager().SetQuitDelayForTest(0);
  manager().Quit();

  manager().ConfirmInstallDir();

  EXPECT_TRUE(PumpUntilQuit(5000));
  EXPECT_EQ(GetFileAttributesW(scratch.Join(L"games").c_str()), INVALID_FILE_ATTRIBUTES);
  ReadBytes(ExeDir() + L"\\Local.xml", localAfter);
  EXPECT_EQ(localAfter, localBefore) << "no folder recorded";
  EXPECT_EQ(controller_->recorder().Count(WM_STAGE_SUCCEEDED), 0u);
}

}  // namespace
