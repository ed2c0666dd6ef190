// StageSelectDir: the first stage. Proposes an install folder (the command
// line's, the last install or download folder, else a default drive),
// checks it, shows the verdict and disk figures in the main window, lets the
// user pick another, and on confirmation creates the folder, records it in
// "Local.xml" and tells the manager. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/install_path.h"
#include "app/stage_base.h"
#include "common/config.h"

class MainView;

class StageSelectDir : public StageBase, public CConfig {
 public:
  explicit StageSelectDir(MiniManager* manager);
  ~StageSelectDir() override;

  bool Init() override;
  bool UnInit() override;
  void run() override;

  std::wstring GetInstallPath() const override { return m_installDir; }
  bool RecheckPath() override;
  void DoSureDir() override;
  void BrowseForFolder(HWND owner) override;
  void UpdatePathState(bool validate) override;

  // The folder the user picked in the dialog (or typed); runs the checks
  // the browse button runs after its dialog.
  void AcceptPickedFolder(std::wstring text);

  const std::wstring& GetInstallDir() const { return m_installDir; }
  const std::wstring& GetChosenDir() const { return m_chosenDir; }
  const std::wstring& GetMessageText() const { return m_message; }
  uint64_t GetNeededSize() const { return m_neededSize; }
  bool HasLastFolder() const { return m_hasLastFolder; }

  // Test seam: the drive and access queries (the system's by default).
  void SetDriveQueries(DriveQueries* drives) { m_drives = drives; }

 private:
  std::wstring GetLastPath();
  void ChooseDefaultDir();
  bool CheckPath(const std::wstring& path);
  bool MakeInstallDir();
  // Shows a check's result: the reason or the size, the install button
  // usable only when `ok`, and the install folder in the path box.
  void ShowCheckResult(bool ok);
  InstallDirNames Names() const;

  uint64_t m_neededSize = 0;
  std::wstring m_productName;
  bool m_isLauncher = false;
  std::wstring m_enName;
  std::wstring m_cnName;
  bool m_useCnInstallDir = false;
  bool m_hasLastFolder = false;
  MainView* m_mainWindow = nullptr;
  std::wstring m_message;
  std::wstring m_chosenDir;
  std::wstring m_installDir;
  DriveQueries* m_drives = nullptr;
};
