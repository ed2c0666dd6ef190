// Loading and release of the download engine library (UI thread only).
#include "app/engine_host.h"

#include <utility>

#include "common/library_search.h"
#include "common/logger.h"
#include "common/path_util.h"

std::wstring DefaultEngineFolder() {
  wchar_t folder[kPathUnits] = {};
  // The result is written into a fixed buffer of kPathUnits wide characters and returned as a
  // string.
  SiblingPath(GetExePath(), kEngineFolderName, folder);
  return folder;
}

EngineHost::EngineHost(Logger& log, std::wstring engineFolder)
    : m_log(log), m_engineFolder(std::move(engineFolder)) {}

// A session id of -1 destroys no session; only the engine is released and the library freed.
EngineHost::~EngineHost() { Unload(-1); }

std::wstring EngineHost::library_path() const { return m_engineFolder + L"\\" + kEngineLibraryName; }

bool EngineHost::LoadDownloader() {
  m_log.LogT(L"load down loader");
  // An existing engine returns true at once, even if its work path was refused earlier.
  if (m_engine) {
    m_log.LogT(L"downloader module handle exist");
    return true;
  }
  const std::wstring libraryPath = library_path();
  m_log.LogT(L"download path info[%s][%s]", m_engineFolder.c_str(), libraryPath.c_str());
  // A module kept from an earlier failed attempt is reused, and its exports are looked up again on
  // each call.
  if (!m_module.is_valid()) {
    m_module = LoadLibraryBesideItsDependencies(libraryPath);
    if (!m_module.is_valid()) {
      const DWORD error = GetLastError();
      m_log.LogE(L"load downloader module failed[%d]", static_cast<int>(error));
      return false;
    }
  }
  m_createEngine = reinterpret_cast<PVPebrix::CreateEngineFunc>(
      reinterpret_cast<void*>(GetProcAddress(m_module.get(), kCreateEngineExport)));
  m_releaseEngine = reinterpret_cast<PVPebrix::ReleaseEngineFunc>(
      reinterpret_cast<void*>(GetProcAddress(m_module.get(), kReleaseEngineExport)));
  if (!m_createEngine || !m_releaseEngine) {
    m_log.LogE(L"get downloader_module function failed");
    return false;
  }
  // The export writes the engine through the out pointer; a null engine leaves the module loaded
  // for the next attempt.
  m_createEngine(&m_engine);
  if (!m_engine) {
    m_log.LogE(L"create pvpebrix failed");
    return false;
  }
  // The engine copies the path during the call; the temporary may go after.
  if (m_engine->SetWorkPath(m_engineFolder.c_str()) == 0) {
    // m_engine stays set, so a later LoadDownloader returns true without setting the path again.
    m_log.LogE(L"set downloader path failed");
    return false;
  }
  return true;
}

int32_t EngineHost::StartSession(const SessionParams& params, PVPebrix::SessionEvent* sink,
                                 int32_t limitKbps) {
  const int32_t id = m_engine->CreateSession(&params);
  // A failed id goes back without the sink connected or anything started.
  if (id <= 0) return id;
  m_engine->SetSessionEvent(id, sink);
  m_engine->StartSession(id);
  m_engine->SetSpeedLimit(id, limitKbps);
  return id;
}

void EngineHost::StopAndDestroySession(int32_t sessionId, DWORD waitMs) {
  if (!m_engine || sessionId <= 0) return;
  m_engine->StopSession(sessionId);
  // Sleep blocks the calling UI thread; a waitMs of 0 destroys right after the stop.
  if (waitMs > 0) Sleep(waitMs);
  m_engine->DestroySession(sessionId);
}

void EngineHost::Unload(int32_t sessionId) {
  if (m_engine) {
    if (sessionId >= 0) m_engine->DestroySession(sessionId);
    // The release function takes the address of m_engine, and m_engine is cleared afterwards
    // whatever that call leaves in it.
    if (m_releaseEngine) m_releaseEngine(&m_engine);
    m_engine = nullptr;
  }
  // The library is freed only after the engine is released through its own export. Clearing both
  // pointers makes the next LoadDownloader look them up in the newly loaded module.
  m_module.reset();
  m_createEngine = nullptr;
  m_releaseEngine = nullptr;
}
