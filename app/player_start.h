// Starts a program or opens a link as the player rather than elevated. The
// program runs elevated; what it starts for the player (the game's launcher
// at the end, the pages the window links to) would otherwise inherit the
// elevated token, and a browser started so reads the player's own file
// associations. UI thread (COM initialised).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// What to start, as ShellExecute takes it.
struct PlayerStartRequest {
  std::wstring verb;  // empty: the default verb
  std::wstring file;
  std::wstring parameters;
  std::wstring directory;
  int show = SW_SHOWNORMAL;
};

// True when the request was handed to the desktop's shell, which starts it
// with the player's own (filtered) token: only when this process runs
// elevated with a linked token and the shell takes it. False, with nothing
// started, when there is no such token (Windows XP, UAC off, a run as
// SYSTEM) or no shell to take it (logged): the caller starts it as before.
bool StartAsPlayer(const PlayerStartRequest& request);

// Whether this process runs elevated with a filtered token linked to it.
bool RunsElevatedWithLinkedToken();

// Test seams: the token question and the shell's execute (empty restores
// the system's).
using LinkedTokenProbe = std::function<bool()>;
using DesktopShellExecute = std::function<HRESULT(const PlayerStartRequest& request)>;
void SetLinkedTokenProbeForTest(LinkedTokenProbe probe);
void SetDesktopShellExecuteForTest(DesktopShellExecute execute);
