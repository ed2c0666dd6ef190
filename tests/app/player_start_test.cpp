// What the elevated program starts for the player: with a linked (filtered)
// token the game's launch and the window's links go through the desktop
// shell's execute, which starts them as the player; without one, or when
// the shell does not take them, as before.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/player_start.h"
#include "app/ui_seams.h"
#include "tests/app/attribution_test_support.h"
#include "ui/web_link.h"

namespace {

// Installs all four seams for the object's lifetime. The token probe answers linkedToken, and the
// desktop-shell execute records each request and returns shellResult. Both direct start paths
// record the file and report 42, which is above the 32 at or below which ShellExecute results mean
// failure. The destructor clears all four so later tests get the real functions.
struct Seams {
  Seams(bool linkedToken, HRESULT shellResult) {
    SetLinkedTokenProbeForTest([linkedToken] { return linkedToken; });
    SetDesktopShellExecuteForTest([this, shellResult](const PlayerStartRequest& request) {
      throughShell.push_back(request);
      return shellResult;
    });
    SetStartProcessExHandlerForTest([this](SHELLEXECUTEINFOW* info) {
      directly.push_back(info->lpFile);
      info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
      // No process handle, so StartGameAndOpenLink has nothing to close.
      info->hProcess = nullptr;
      return TRUE;
    });
    SetStartProcessHandlerForTest(
        [this](HWND, const wchar_t*, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
          directly.push_back(file);
          return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
        });
  }
  ~Seams() {
    SetLinkedTokenProbeForTest(nullptr);
    SetDesktopShellExecuteForTest(nullptr);
    SetStartProcessExHandlerForTest(nullptr);
    SetStartProcessHandlerForTest(nullptr);
  }
  std::vector<PlayerStartRequest> throughShell;
  std::vector<std::wstring> directly;
};

constexpr wchar_t kLauncher[] = L"C:\\Games\\Morvessa\\launcher.exe";
constexpr wchar_t kFolder[] = L"C:\\Games\\Morvessa";
constexpr wchar_t kLink[] = L"https://www.morvessa.example/privacy";

// The game's launch as the completed stage makes it, and a link of the
// window; whether each said it started.
void StartGameAndOpenLink(bool& gameStarted) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = kLauncher;
  info.lpDirectory = kFolder;
  info.nShow = SW_SHOW;
  // Counts as started only when the call succeeds and hInstApp is above 32, the ShellExecute rule
  // for success.
  gameStarted = StartProcessEx(&info) && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
  if (info.hProcess) CloseHandle(info.hProcess);
  EXPECT_TRUE(OpenWebLink(kLink));
}

}  // namespace

TEST(PlayerStart, ElevatedWithALinkedTokenTheGameAndTheLinksStartThroughTheShell) {
  struct Case {
    const char* what;
    bool linkedToken;
    HRESULT shellResult;
    bool throughShell;
    bool logged;
  };
  // Fields are the token answer, the shell's result, whether both starts should go through the
  // shell, and whether the refusal is logged. When the shell refuses, both starts fall back to the
  // direct path.
  const Case cases[] = {
      {"elevated with a linked token", true, S_OK, true, false},
      {"no linked token (XP, UAC off, SYSTEM)", false, S_OK, false, false},
      {"a linked token, but no shell takes it", true, E_FAIL, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seams seams(c.linkedToken, c.shellResult);
    LogCapture log;
    bool gameStarted = false;
    StartGameAndOpenLink(gameStarted);
    EXPECT_TRUE(gameStarted);
    EXPECT_EQ(c.logged, log.Contains(L"the desktop shell did not take"));
    if (c.throughShell) {
      ASSERT_EQ(2u, seams.throughShell.size());
      EXPECT_EQ(kLauncher, seams.throughShell[0].file);
      EXPECT_EQ(kFolder, seams.throughShell[0].directory);
      EXPECT_EQ(SW_SHOW, seams.throughShell[0].show);
      EXPECT_EQ(kLink, seams.throughShell[1].file);
      EXPECT_EQ(L"open", seams.throughShell[1].verb);
      EXPECT_TRUE(seams.directly.empty()) << "started elevated";
    } else {
      // With a token the shell is asked for both starts even when it refuses them; without one it
      // is never asked.
      EXPECT_EQ(c.linkedToken ? 2u : 0u, seams.throughShell.size()) << "asked the shell only with the token";
      EXPECT_EQ((std::vector<std::wstring>{kLauncher, kLink}), seams.directly) << "as before";
    }
  }
}
