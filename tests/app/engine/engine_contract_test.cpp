// The engine contract without a server: record filling, vtable slots, the
// loader's failure paths and the stand-in's session-table calls.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/engine_host.h"
#include "app/session_params.h"
#include "common/logger.h"
#include "engine_test_support.h"

namespace {

// The "StageBaseLog" tag is what LoaderLogTest searches for in the captured lines, so the two must
// stay the same.
Logger g_log("StageBaseLog");

// Copies count raw bytes from offset, zeros included, so comparisons see embedded NULs.
std::string Bytes(const void* record, size_t offset, size_t count) {
  return std::string(static_cast<const char*>(record) + offset, count);
}

// Each field is read at its fixed byte offset, so any change to the SessionParams layout fails
// here. The folder fields sit at 0x24, 0x824, 0xC24 and 0x1024. The install_dir field gets the
// download folder again, the next field gets that folder plus "\\launcher", and the fixed JSON at
// 0x71C40 is written whatever the settings say.
TEST(SessionParamsTest, FillsEveryFieldAtItsOffset) {
  std::unique_ptr<SessionParams> params = NewSessionParams();
  SessionSettings settings;
  settings.channel_id = 2000;
  settings.game_id = 55555;
  settings.branch_id = 7;
  // Every byte of the version differs, so a misplaced or byte-swapped 64-bit write would show.
  settings.version_id = 0x0102030405060708LL;
  settings.vesk_game = true;
  settings.download_dir = L"D:\\Games\\X";
  settings.work_dir = L"C:\\app\\pebrix";
  settings.repo_uri = "http://127.0.0.1:1/repo/a";
  settings.proxy = "127.0.0.1:8080";
  settings.install_script = "{\"a\":1}";
  ASSERT_TRUE(FillSessionParams(settings, params.get()));

  const char* raw = reinterpret_cast<const char*>(params.get());
  int32_t i32 = 0;
  // memcpy reads avoid unaligned access and aliasing through casted pointers.
  std::memcpy(&i32, raw + 0x0, 4);
  EXPECT_EQ(2000, i32);
  std::memcpy(&i32, raw + 0xC, 4);
  EXPECT_EQ(55555, i32);
  std::memcpy(&i32, raw + 0x14, 4);
  EXPECT_EQ(7, i32);
  int64_t i64 = 0;
  std::memcpy(&i64, raw + 0x18, 8);
  EXPECT_EQ(0x0102030405060708LL, i64);
  std::memcpy(&i32, raw + 0x1430, 4);
  // vesk_game = true is stored as the 32-bit value 1.
  EXPECT_EQ(1, i32);
  EXPECT_STREQ(L"D:\\Games\\X", reinterpret_cast<const wchar_t*>(raw + 0x24));
  EXPECT_STREQ(L"D:\\Games\\X", reinterpret_cast<const wchar_t*>(raw + 0x824));
  EXPECT_STREQ(L"D:\\Games\\X\\launcher", reinterpret_cast<const wchar_t*>(raw + 0xC24));
  EXPECT_STREQ(L"C:\\app\\pebrix", reinterpret_cast<const wchar_t*>(raw + 0x1024));
  EXPECT_STREQ("http://127.0.0.1:1/repo/a", raw + 0x1434);
  EXPECT_STREQ("{\"a\":1}", raw + 0x41634);
  EXPECT_STREQ("127.0.0.1:8080", raw + 0x71634);
  EXPECT_STREQ("{\"need_launcher\":1,\"httpdns_strategy\":2}", raw + 0x71C40);
  // 40 is the exact length of the fixed JSON text.
  EXPECT_EQ(40u, std::strlen(raw + 0x71C40));
  // Everything else stays zero.
  EXPECT_EQ(std::string(262144, '\0'), Bytes(raw, 0x1634, 262144));
}

// The record is pre-filled with 0xCC so that any byte left unwritten stays visible. Empty
// repo_uri, install_script and proxy leave their fields untouched.
TEST(SessionParamsTest, EmptyTextsLeaveTheirFieldsUnwritten) {
  std::unique_ptr<SessionParams> params(new SessionParams);
  std::memset(params.get(), 0xCC, sizeof(SessionParams));
  SessionSettings settings;
  settings.download_dir = L"C:\\d";
  ASSERT_TRUE(FillSessionParams(settings, params.get()));
  const char* raw = reinterpret_cast<const char*>(params.get());
  EXPECT_EQ(std::string(512, '\xCC'), Bytes(raw, 0x1434, 512));
  EXPECT_EQ(std::string(65536, '\xCC'), Bytes(raw, 0x41634, 65536));
  EXPECT_EQ(std::string(512, '\xCC'), Bytes(raw, 0x71634, 512));
  EXPECT_STREQ("{\"need_launcher\":1,\"httpdns_strategy\":2}", raw + 0x71C40);
  // The reserved zeros are written, the gaps are not.
  EXPECT_EQ(std::string(4, '\0'), Bytes(raw, 0x4, 4));
  EXPECT_EQ(std::string(4, '\xCC'), Bytes(raw, 0x20, 4));
  // download_dir is twice a folder's width; only its first half is written.
  EXPECT_EQ(std::string(1024, '\xCC'), Bytes(raw, 0x24 + 1024, 1024));
}

// The folder fields are 512 units wide, so 511 units plus the NUL is the longest text that fits.
// 502 + 9 ("\\launcher") = 511 fits, while 503 overflows the launcher folder. Texts that are too
// long are still written, cut to 511 with their NUL, and the call returns false.
TEST(SessionParamsTest, TooLongTextsAreCutWithTheirNulAndReported) {
  std::unique_ptr<SessionParams> params = NewSessionParams();
  SessionSettings settings;
  // 502 units and "\\launcher" make the longest launcher folder that fits.
  settings.download_dir = std::wstring(502, L'a');
  EXPECT_TRUE(FillSessionParams(settings, params.get()));
  settings.download_dir = std::wstring(503, L'a');
  EXPECT_FALSE(FillSessionParams(settings, params.get()));
  settings.download_dir = std::wstring(600, L'b');
  EXPECT_FALSE(FillSessionParams(settings, params.get()));
  EXPECT_EQ(511u, std::wcslen(params->install_dir));
  // download_dir is cut to a folder's width too, even though its field is twice as wide.
  EXPECT_EQ(511u, std::wcslen(params->download_dir));
  settings.download_dir = L"C:\\d";
  settings.repo_uri = std::string(512, 'u');
  EXPECT_FALSE(FillSessionParams(settings, params.get()));
  EXPECT_EQ(511u, std::strlen(params->repo_uri));
}

// Calls through raw vtable slots, as the engine library's code does.
template <typename Fn>
Fn Slot(void* object, int index) {
  // Reads the object's first word as its vtable pointer and calls entry index. This is the
  // single-inheritance layout a __thiscall caller expects.
  return reinterpret_cast<Fn>((*reinterpret_cast<void***>(object))[index]);
}

class SlotRecorder : public PVPebrix::SessionEvent {
 public:
  // Slots 1 to 4 append a tag each. Slots 5 and 6 are called by the test as well and must add
  // nothing.
  void OnSessionProgress(const SessionProgress*) override { calls += "progress;"; }
  void OnSessionResult(const SessionResult*) override { calls += "result;"; }
  void OnSessionCrash(int32_t id) override { calls += "crash" + std::to_string(id) + ";"; }
  void OnSessionQosData(const SessionQosData*) override { calls += "qos;"; }
  std::string calls;
};

TEST(EngineContractTest, SinkCallbacksSitInTheirSlots) {
  SlotRecorder sink;
  SessionProgress progress = {};
  SessionResult result = {};
  SessionQosData qos = {};
  // The object is passed explicitly as the __thiscall this argument.
  Slot<void(__thiscall*)(void*, const void*)>(&sink, 1)(&sink, &progress);
  Slot<void(__thiscall*)(void*, const void*)>(&sink, 2)(&sink, &result);
  Slot<void(__thiscall*)(void*, int32_t)>(&sink, 3)(&sink, 9);
  Slot<void(__thiscall*)(void*, const void*)>(&sink, 4)(&sink, &qos);
  Slot<void(__thiscall*)(void*, int32_t)>(&sink, 5)(&sink, 1);
  Slot<void(__thiscall*)(void*, int32_t)>(&sink, 6)(&sink, 2);
  EXPECT_EQ("progress;result;crash9;qos;", sink.calls);
}

// The library's engine is reached only through slot numbers; a shifted
// operation would go unnoticed between our own header and the stand-in.
class EngineRecorder final : public PVPebrix::Engine {
 public:
  // Slot 0. Together with Reserved2 at slot 2, these placeholders keep the real operations at
  // their numbers.
  void Reserved0() override { calls += "slot0;"; }
  // The return values 11 and 33 are distinct, so the caller can tell which slot answered. The 'W'
  // test shows the path pointer arrived intact.
  int32_t SetWorkPath(const wchar_t* path) override {
    calls += std::string("SetWorkPath:") + (path && path[0] == L'W' ? "W;" : "?;");
    return 11;
  }
  void Reserved2() override { calls += "slot2;"; }
  int32_t CreateSession(const SessionParams* params) override {
    calls += "CreateSession:" + std::to_string(params->game_id) + ";";
    return 33;
  }
  int32_t DestroySession(int32_t id) override { return Record("DestroySession", id); }
  int32_t StartSession(int32_t id) override { return Record("StartSession", id); }
  int32_t PauseSession(int32_t id) override { return Record("PauseSession", id); }
  int32_t ResumeSession(int32_t id) override { return Record("ResumeSession", id); }
  int32_t StopSession(int32_t id) override { return Record("StopSession", id); }
  int32_t SetSpeedLimit(int32_t id, int32_t limit) override {
    calls += "SetSpeedLimit:" + std::to_string(id) + "," + std::to_string(limit) + ";";
    return 0;
  }
  int32_t SetSessionEvent(int32_t id, PVPebrix::SessionEvent* sink) override {
    calls += "SetSessionEvent:" + std::to_string(id) + (sink ? ",sink;" : ",null;");
    return 0;
  }
  std::string calls;

 private:
  // Shared by the five id-only operations, which all return 0.
  int32_t Record(const char* name, int32_t id) {
    calls += std::string(name) + ":" + std::to_string(id) + ";";
    return 0;
  }
};

// Each id-taking slot is called with an id equal to its slot number, so any shifted entry shows up
// in the recorded string. The reserved slots are called last, to confirm they sit at 0 and 2.
TEST(EngineContractTest, EngineOperationsSitInTheirSlots) {
  EngineRecorder engine;
  SlotRecorder sink;
  std::unique_ptr<SessionParams> params = NewSessionParams();
  params->game_id = 55555;
  using Id = int32_t(__thiscall*)(void*, int32_t);
  EXPECT_EQ(11, (Slot<int32_t(__thiscall*)(void*, const wchar_t*)>(&engine, 1)(&engine, L"W")));
  EXPECT_EQ(33, (Slot<int32_t(__thiscall*)(void*, const void*)>(&engine, 3)(&engine, params.get())));
  Slot<Id>(&engine, 4)(&engine, 4);
  Slot<Id>(&engine, 5)(&engine, 5);
  Slot<Id>(&engine, 6)(&engine, 6);
  Slot<Id>(&engine, 7)(&engine, 7);
  Slot<Id>(&engine, 8)(&engine, 8);
  Slot<int32_t(__thiscall*)(void*, int32_t, int32_t)>(&engine, 9)(&engine, 9, 4096);
  Slot<int32_t(__thiscall*)(void*, int32_t, void*)>(&engine, 10)(&engine, 10,
                                                                 static_cast<PVPebrix::SessionEvent*>(&sink));
  Slot<void(__thiscall*)(void*)>(&engine, 0)(&engine);
  Slot<void(__thiscall*)(void*)>(&engine, 2)(&engine);
  EXPECT_EQ(
      "SetWorkPath:W;CreateSession:55555;DestroySession:4;StartSession:5;PauseSession:6;"
      "ResumeSession:7;StopSession:8;SetSpeedLimit:9,4096;SetSessionEvent:10,sink;slot0;slot2;",
      engine.calls);
}

TEST(EngineContractTest, ExportsHaveTheirDecoratedNames) {
  HMODULE module = LoadLibraryW((TestEngineFolder() + L"\\PebrixProxy.dll").c_str());
  ASSERT_TRUE(module);
  // The exports must resolve only by the stdcall-style decorated name for one 4-byte argument;
  // partly or fully undecorated names must not resolve.
  EXPECT_TRUE(GetProcAddress(module, "_create_pvpebrix@4"));
  EXPECT_TRUE(GetProcAddress(module, "_release_pvpebrix@4"));
  EXPECT_FALSE(GetProcAddress(module, "create_pvpebrix@4"));
  EXPECT_FALSE(GetProcAddress(module, "create_pvpebrix"));
  FreeLibrary(module);
}

class EngineHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCallLog();
    SetPlan("");
  }
  void TearDown() override { SetPlan(""); }
  // Empty text deletes the plan file; any other text replaces the file with exactly that text.
  static void SetPlan(const std::string& text) {
    const std::wstring path = TestEngineFolder() + L"\\standin_plan.txt";
    if (text.empty()) {
      DeleteFileW(path.c_str());
    } else {
      ASSERT_TRUE(WriteWholeFile(path, text));
    }
  }
  static int Count(const std::string& name) {
    int count = 0;
    for (const std::string& call : CallNames()) count += call == name;
    return count;
  }
};

TEST(EngineFolderTest, IsPebrixBesideTheExecutable) {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring expected = exe;
  // The default folder is a fixed subfolder beside the running executable, and library_path
  // appends the library's file name to it.
  expected = expected.substr(0, expected.rfind(L'\\')) + L"\\pebrix";
  EXPECT_EQ(expected, DefaultEngineFolder());
  EXPECT_EQ(expected + L"\\PebrixProxy.dll", EngineHost(g_log, DefaultEngineFolder()).library_path());
}

// This is global because CaptureLine is a plain function pointer with no context. It is null
// whenever no test is capturing.
std::vector<std::wstring>* g_logLines = nullptr;

void CaptureLine(const wchar_t* line) {
  if (g_logLines) g_logLines->push_back(line);
}

// The loader's own lines ("[T<thread>][StageBaseLog][<level>]<text>"), from
// the debugger output that LogConfig.ini beside the test turns on.
class LoaderLogTest : public EngineHostTest {
 protected:
  void SetUp() override {
    EngineHostTest::SetUp();
    g_logLines = &lines_;
    SetDebugSinkForTest(&CaptureLine);
    // The probe proves that captured output is actually on before any test relies on line counts,
    // and its line is then discarded.
    g_log.LogT(L"probe");
    ASSERT_FALSE(lines_.empty()) << "LogConfig.ini beside the test turns the debugger output on";
    lines_.clear();
  }
  void TearDown() override {
    // The sink is removed before the pointer is cleared, so no callback can reach lines_ after the
    // fixture is gone.
    SetDebugSinkForTest(nullptr);
    g_logLines = nullptr;
    EngineHostTest::TearDown();
  }
  // The messages with their level letter, "T:load down loader".
  std::vector<std::wstring> Messages() const {
    std::vector<std::wstring> messages;
    const std::wstring marker = L"[StageBaseLog][";
    // Each line is taken by value because its trailing newline is removed.
    for (std::wstring line : lines_) {
      const size_t at = line.find(marker);
      if (at == std::wstring::npos) continue;
      if (!line.empty() && line.back() == L'\n') line.pop_back();
      // The level letter is the first character after the marker, and +2 skips that letter and its
      // closing bracket. So "[StageBaseLog][T]load down loader" becomes "T:load down loader".
      messages.push_back(line.substr(at + marker.size(), 1) + L":" + line.substr(at + marker.size() + 2));
    }
    return messages;
  }
  std::vector<std::wstring> lines_;
};

TEST_F(LoaderLogTest, MissingLibraryLogsThePathsAndTheError) {
  const std::wstring folder = CurrentDir() + L"\\no_such_folder";
  EngineHost host(g_log, folder);
  EXPECT_FALSE(host.LoadDownloader());
  const std::vector<std::wstring> messages = Messages();
  ASSERT_EQ(3u, messages.size());
  EXPECT_EQ(L"T:load down loader", messages[0]);
  // The path line shows the folder and then the full library path.
  EXPECT_EQ(L"T:download path info[" + folder + L"][" + folder + L"\\PebrixProxy.dll]", messages[1]);
  EXPECT_EQ(0u, messages[2].find(L"E:load downloader module failed[")) << messages[2];
}

TEST_F(LoaderLogTest, EachLaterFailureAndTheHeldEngineHaveTheirLines) {
  {
    EngineHost host(g_log, CurrentDir() + L"\\engine_test_noexport");
    host.LoadDownloader();
  }
  SetPlan("set_work_path=fail\n");
  EngineHost host(g_log, TestEngineFolder());
  host.LoadDownloader();
  // The first load logs messages 3 to 5 and ends at the refused work path. The second load logs
  // only two lines.
  host.LoadDownloader();
  const std::vector<std::wstring> messages = Messages();
  ASSERT_EQ(8u, messages.size());
  EXPECT_EQ(L"E:get downloader_module function failed", messages[2]);
  EXPECT_EQ(L"E:set downloader path failed", messages[5]);
  EXPECT_EQ(L"T:load down loader", messages[6]);
  EXPECT_EQ(L"T:downloader module handle exist", messages[7]);
}

TEST_F(EngineHostTest, MissingLibraryFailsToLoad) {
  EngineHost host(g_log, CurrentDir() + L"\\no_such_folder");
  EXPECT_FALSE(host.LoadDownloader());
  EXPECT_FALSE(host.module_loaded());
  EXPECT_EQ(nullptr, host.engine());
}

// The module handle is kept after the export lookup fails, and a second attempt fails again.
TEST_F(EngineHostTest, LibraryWithoutExportsFailsButStaysLoaded) {
  EngineHost host(g_log, CurrentDir() + L"\\engine_test_noexport");
  EXPECT_FALSE(host.LoadDownloader());
  EXPECT_TRUE(host.module_loaded());
  EXPECT_FALSE(host.LoadDownloader());
}

TEST_F(EngineHostTest, LoadsOnceAndSetsTheWorkPathOnce) {
  EngineHost host(g_log, TestEngineFolder());
  ASSERT_TRUE(host.LoadDownloader());
  ASSERT_TRUE(host.LoadDownloader());
  EXPECT_EQ(1, Count("create_pvpebrix"));
  EXPECT_EQ(1, Count("SetWorkPath"));
  const std::vector<std::string> lines = ReadCallLog();
  ASSERT_GE(lines.size(), 2u);
  const std::wstring folder = TestEngineFolder();
  // The log's first line is create_pvpebrix. The wide folder is narrowed unit by unit, which
  // matches the log only for a plain-ASCII path.
  EXPECT_EQ("SetWorkPath path=" + std::string(folder.begin(), folder.end()) + " -> 1", lines[1]);
  // A negative id means there is no session to destroy, yet the engine is still released and the
  // module is unloaded.
  host.Unload(-1);
  EXPECT_EQ(0, Count("DestroySession"));
  EXPECT_EQ(1, Count("release_pvpebrix"));
  EXPECT_FALSE(host.module_loaded());
}

TEST_F(EngineHostTest, RefusedWorkPathKeepsTheEngineForTheRetry) {
  SetPlan("set_work_path=fail\n");
  EngineHost host(g_log, TestEngineFolder());
  EXPECT_FALSE(host.LoadDownloader());
  EXPECT_NE(nullptr, host.engine());
  // The retry succeeds while the plan still refuses the work path; neither the creation nor
  // SetWorkPath is called a second time.
  EXPECT_TRUE(host.LoadDownloader());
  EXPECT_EQ(1, Count("create_pvpebrix"));
  EXPECT_EQ(1, Count("SetWorkPath"));
}

TEST_F(EngineHostTest, UnloadDestroysSessionZeroButNotNegativeIds) {
  for (int32_t id : {0, 5, -1}) {
    ClearCallLog();
    EngineHost host(g_log, TestEngineFolder());
    ASSERT_TRUE(host.LoadDownloader());
    host.Unload(id);
    // Id 0 counts as a session to destroy, and only negative ids are skipped.
    EXPECT_EQ(id >= 0 ? 1 : 0, Count("DestroySession")) << id;
    EXPECT_EQ(1, Count("release_pvpebrix"));
  }
}

TEST_F(EngineHostTest, PlannedCreateSessionResultsComeBack) {
  EngineHost host(g_log, TestEngineFolder());
  ASSERT_TRUE(host.LoadDownloader());
  std::unique_ptr<SessionParams> params = NewSessionParams();
  SessionSettings settings;
  settings.download_dir = CurrentDir();
  settings.work_dir = TestEngineFolder();
  FillSessionParams(settings, params.get());
  for (int32_t planned : {0, -1}) {
    SetPlan("create_session=" + std::to_string(planned) + "\n");
    ClearCallLog();
    // Both 0 and -1 come back unchanged as StartSession's result.
    EXPECT_EQ(planned, host.StartSession(*params, nullptr, 0));
    // A failed creation is followed by no other session call.
    EXPECT_EQ(std::vector<std::string>{"CreateSession"}, CallNames());
    // The failed ids 0 and -1 produce no stop or destroy call here, whereas Unload does destroy
    // session 0.
    host.StopAndDestroySession(planned, 0);
    EXPECT_EQ(std::vector<std::string>{"CreateSession"}, CallNames());
  }
  SetPlan("");
  const int32_t id = host.engine()->CreateSession(params.get());
  EXPECT_GT(id, 0);
  // Unknown ids and id 0 are harmless everywhere.
  for (int32_t other : {0, -1, id + 100}) {
    host.engine()->PauseSession(other);
    host.engine()->ResumeSession(other);
    host.engine()->SetSpeedLimit(other, 10);
    host.engine()->StopSession(other);
    host.engine()->DestroySession(other);
  }
  host.engine()->DestroySession(id);
  // Unload(0) also sends DestroySession for id 0, which the loop above showed to be harmless.
  host.Unload(0);
}

}  // namespace
