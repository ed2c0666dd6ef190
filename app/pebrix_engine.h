// The download engine's binary contract: the engine object, the callback
// sink and the four records exchanged with "PebrixProxy.dll". Any engine
// built against these layouts can take the library's place, so every slot,
// offset and size is pinned at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

// Records are byte-exact wire formats; 4-byte packing keeps the 8-byte
// members where the library expects them and the sizes free of tail padding.
#pragma pack(push, 4)

struct SessionParams {
  int32_t channel_id;
  int32_t reserved1;
  int32_t reserved2;
  int32_t game_id;
  int32_t reserved3;
  int32_t branch_id;
  int64_t version_id;
  uint8_t unused_20[4];
  wchar_t download_dir[1024];
  wchar_t install_dir[512];
  wchar_t launcher_dir[512];
  wchar_t work_dir[512];
  uint8_t unused_1424[12];
  int32_t vesk_game;
  char repo_uri[512];
  uint8_t unused_1634[262144];
  char install_script[65536];
  uint8_t unused_51634[131072];
  char proxy[512];
  uint8_t unused_71834[1036];
  char options[65536];
};

struct SessionProgress {
  int32_t unknown_0;
  int32_t action;
  uint8_t unknown_8[20];
  int32_t step;
  uint8_t unknown_32[8];
  double progress;
  uint64_t finished_size;
  uint64_t total_size;
  int32_t speed;
  uint8_t unknown_68[8];
  int32_t remain_time;
  uint8_t unknown_80[4636];
};

struct SessionResult {
  uint8_t unknown_0[28];
  int32_t result;
  int32_t step;
  int32_t error_code;
  uint8_t unknown_40[5656];
};

// Variable length: report_data runs on to its NUL.
struct SessionQosData {
  int32_t unknown_0;
  int32_t report_type;
  char report_data[1];
};

#pragma pack(pop)

static_assert(sizeof(SessionParams) == 531520, "SessionParams size");
static_assert(offsetof(SessionParams, channel_id) == 0x0, "channel_id");
static_assert(offsetof(SessionParams, reserved1) == 0x4, "reserved1");
static_assert(offsetof(SessionParams, reserved2) == 0x8, "reserved2");
static_assert(offsetof(SessionParams, game_id) == 0xC, "game_id");
static_assert(offsetof(SessionParams, reserved3) == 0x10, "reserved3");
static_assert(offsetof(SessionParams, branch_id) == 0x14, "branch_id");
static_assert(offsetof(SessionParams, version_id) == 0x18, "version_id");
static_assert(offsetof(SessionParams, download_dir) == 0x24, "download_dir");
static_assert(sizeof(SessionParams::download_dir) == 2048, "download_dir size");
static_assert(offsetof(SessionParams, install_dir) == 0x824, "install_dir");
static_assert(sizeof(SessionParams::install_dir) == 1024, "install_dir size");
static_assert(offsetof(SessionParams, launcher_dir) == 0xC24, "launcher_dir");
static_assert(sizeof(SessionParams::launcher_dir) == 1024, "launcher_dir size");
static_assert(offsetof(SessionParams, work_dir) == 0x1024, "work_dir");
static_assert(sizeof(SessionParams::work_dir) == 1024, "work_dir size");
static_assert(offsetof(SessionParams, vesk_game) == 0x1430, "vesk_game");
static_assert(offsetof(SessionParams, repo_uri) == 0x1434, "repo_uri");
static_assert(sizeof(SessionParams::repo_uri) == 512, "repo_uri size");
static_assert(offsetof(SessionParams, install_script) == 0x41634, "install_script");
static_assert(sizeof(SessionParams::install_script) == 65536, "install_script size");
static_assert(offsetof(SessionParams, proxy) == 0x71634, "proxy");
static_assert(sizeof(SessionParams::proxy) == 512, "proxy size");
static_assert(offsetof(SessionParams, options) == 0x71C40, "options");
static_assert(sizeof(SessionParams::options) == 65536, "options size");

static_assert(sizeof(SessionProgress) == 4716, "SessionProgress size");
static_assert(offsetof(SessionProgress, action) == 4, "action");
static_assert(offsetof(SessionProgress, step) == 28, "step");
static_assert(offsetof(SessionProgress, progress) == 40, "progress");
static_assert(offsetof(SessionProgress, finished_size) == 48, "finished_size");
static_assert(offsetof(SessionProgress, total_size) == 56, "total_size");
static_assert(offsetof(SessionProgress, speed) == 64, "speed");
static_assert(offsetof(SessionProgress, remain_time) == 76, "remain_time");

static_assert(sizeof(SessionResult) == 5696, "SessionResult size");
static_assert(offsetof(SessionResult, result) == 28, "result");
static_assert(offsetof(SessionResult, step) == 32, "result step");
static_assert(offsetof(SessionResult, error_code) == 36, "error_code");

static_assert(offsetof(SessionQosData, report_type) == 4, "report_type");
static_assert(offsetof(SessionQosData, report_data) == 8, "report_data");

// Session steps as the engine reports them.
constexpr int32_t kSessionStepInitializing = 1;
constexpr int32_t kSessionStepDownloading = 2;
constexpr int32_t kSessionStepInstalling = 4;

// SessionResult::result values.
constexpr int32_t kSessionResultSuccess = 0;
constexpr int32_t kSessionResultNothing = 1;

namespace PVPebrix {

// The callback sink. The library's compiler gives a virtual destructor one
// slot, g++ two; slot 0 is therefore a plain placeholder and destruction
// stays with the implementer, so the callbacks keep slots 1 to 6.
class SessionEvent {
 public:
  virtual void Reserved0() {}
  virtual void OnSessionProgress(const SessionProgress* progress) = 0;
  virtual void OnSessionResult(const SessionResult* result) = 0;
  virtual void OnSessionCrash(int32_t session_id) = 0;
  virtual void OnSessionQosData(const SessionQosData* data) = 0;
  virtual void Reserved5(int32_t) {}
  virtual void Reserved6(int32_t) {}

 protected:
  ~SessionEvent() = default;
};

// The engine object; created and released only through the library's
// exports. Slots 0 and 2 are never called.
class Engine {
 public:
  virtual void Reserved0() = 0;
  virtual int32_t SetWorkPath(const wchar_t* path) = 0;
  virtual void Reserved2() = 0;
  virtual int32_t CreateSession(const SessionParams* params) = 0;
  virtual int32_t DestroySession(int32_t session_id) = 0;
  virtual int32_t StartSession(int32_t session_id) = 0;
  virtual int32_t PauseSession(int32_t session_id) = 0;
  virtual int32_t ResumeSession(int32_t session_id) = 0;
  virtual int32_t StopSession(int32_t session_id) = 0;
  virtual int32_t SetSpeedLimit(int32_t session_id, int32_t limit_kbps) = 0;
  virtual int32_t SetSessionEvent(int32_t session_id, SessionEvent* sink) = 0;

 protected:
  ~Engine() = default;
};

// The two exports; each takes the address of the caller's engine pointer.
using CreateEngineFunc = int32_t(__stdcall*)(Engine** engine);
using ReleaseEngineFunc = int32_t(__stdcall*)(Engine** engine);

// What differs between the targets. The shipped program is 32-bit: each
// export takes one 4-byte pointer by stdcall (the "@4" in its name) and every
// slot is a thiscall member. The x64 test build keeps the same export names
// (the library's .def gives them) and the one x64 convention. The records
// above hold no pointers, so their layout is the same on both.
static_assert(sizeof(Engine*) == sizeof(void*) && sizeof(SessionEvent*) == sizeof(void*),
              "the contract passes object pointers");
static_assert(sizeof(Engine) == sizeof(void*) && sizeof(SessionEvent) == sizeof(void*),
              "interfaces are a vtable pointer and nothing else");
#if defined(_WIN64)
static_assert(sizeof(void*) == 8, "x64 test build");
#else
static_assert(sizeof(Engine**) == 4, "the exports' one argument is the 4 bytes of \"@4\"");
#endif

}  // namespace PVPebrix

constexpr const char kCreateEngineExport[] = "_create_pvpebrix@4";
constexpr const char kReleaseEngineExport[] = "_release_pvpebrix@4";
constexpr const wchar_t kEngineLibraryName[] = L"PebrixProxy.dll";
constexpr const wchar_t kEngineFolderName[] = L"pebrix";
