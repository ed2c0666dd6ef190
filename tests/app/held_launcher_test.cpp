// The launcher held while the elevated run starts it: nobody can write,
// rename or delete it meanwhile, and it still starts; a missing file, a
// folder or a file someone is writing is not held.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/held_launcher.h"
#include "app/stage_base.h"
#include "common/scoped_handle.h"
#include "tests/support/test_support.h"

namespace {

// A program that runs anywhere: the system's command interpreter, copied.
std::wstring CopyProgram(const testsupport::ScratchDir& scratch) {
  // The interpreter is copied into the scratch folder, so the test holds, runs and renames its own
  // file rather than the system's.
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring copy = scratch.Join(L"launcher.exe");
  EXPECT_TRUE(CopyFileW((std::wstring(system) + L"\\cmd.exe").c_str(), copy.c_str(), FALSE));
  return copy;
}

}  // namespace

TEST(HeldLauncher, NobodyWritesRenamesOrDeletesItWhileHeldAndItStillRuns) {
  testsupport::ScratchDir scratch;
  const std::wstring launcher = CopyProgram(scratch);
  const std::wstring aside = scratch.Join(L"aside.exe");
  const std::wstring replacement = scratch.Join(L"replacement.exe");
  ASSERT_TRUE(testsupport::WriteTextFile(replacement, "another program"));
  {
    // The handle closes at the end of this block. The checks after the block depend on that.
    const ScopedHandle held = HoldLauncherUnchanged(launcher, StageLog());
    ASSERT_TRUE(held.is_valid());
    // Each way of changing the file must fail while it is held: rename, delete, opening for
    // writing with every share flag, copying over it, and moving over it.
    EXPECT_FALSE(MoveFileW(launcher.c_str(), aside.c_str())) << "renamed";
    EXPECT_FALSE(DeleteFileW(launcher.c_str())) << "deleted";
    const ScopedHandle writer(CreateFileW(launcher.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.is_valid()) << "opened for writing";
    EXPECT_FALSE(CopyFileW(replacement.c_str(), launcher.c_str(), FALSE)) << "copied over";
    EXPECT_FALSE(MoveFileExW(replacement.c_str(), launcher.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "moved over";

    // "/c exit 7" makes the interpreter exit with code 7, so the exit code shows that the held
    // copy itself ran. The command line is a mutable string because CreateProcessW may write to
    // that buffer.
    std::wstring commandLine = L"\"" + launcher + L"\" /c exit 7";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(launcher.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &process))
        << "the held file no longer starts, error " << GetLastError();
    // The ScopedHandle objects close the thread and process handles returned by CreateProcessW.
    const ScopedHandle thread(process.hThread);
    const ScopedHandle started(process.hProcess);
    // The wait is capped at 60000 ms, which is 60 seconds.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.get(), 60000));
    DWORD code = 0;
    GetExitCodeProcess(started.get(), &code);
    EXPECT_EQ(7u, code);
  }
  // A missing `aside` confirms the rename attempted while held failed and moved nothing.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(aside.c_str()));
  EXPECT_TRUE(MoveFileW(launcher.c_str(), aside.c_str())) << "let go once the handle is closed";
}

TEST(HeldLauncher, RefusesWhatItCannotHoldUnchanged) {
  testsupport::ScratchDir scratch;
  const std::wstring folder = scratch.Join(L"launcher.exe");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_FALSE(HoldLauncherUnchanged(folder, StageLog()).is_valid()) << "a folder";

  const std::wstring missing = scratch.Join(L"missing.exe");
  EXPECT_FALSE(HoldLauncherUnchanged(missing, StageLog()).is_valid());
  // The error is read straight after the call, so the test checks that a missing file reports
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  const std::wstring written = scratch.Join(L"written.exe");
  // CREATE_NEW makes the file and keeps it open for writing across the hold attempt. The share
  // flags leave others free to open it.
  const ScopedHandle writer(CreateFileW(written.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(writer.is_valid());
  EXPECT_FALSE(HoldLauncherUnchanged(written, StageLog()).is_valid()) << "someone is still writing it";
}
