// Owns the download engine library and its engine object for one download
// stage: loads "PebrixProxy.dll" from the engine folder, creates the engine
// through the library's export and sets its work path; releases all of it
// at stage end. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/pebrix_engine.h"
#include "common/scoped_handle.h"

class Logger;

// The engine folder: "pebrix" beside the executable, no final separator.
std::wstring DefaultEngineFolder();

class EngineHost {
 public:
  // engineFolder: the folder holding the library, without a final separator.
  EngineHost(Logger& log, std::wstring engineFolder);
  ~EngineHost();
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  // Loads what is still missing; a held engine counts as loaded even when
  // its work path was refused earlier.
  bool LoadDownloader();

  // Creates a session and, only when its id is greater than 0, connects the
  // sink, starts it and applies the speed limit, in that order. Returns the
  // id as the engine gave it; 0 or less is a failure. Needs a loaded engine.
  int32_t StartSession(const SessionParams& params, PVPebrix::SessionEvent* sink, int32_t limitKbps);

  // Stops the session, waits waitMs (the quit path waits 1000 ms, a retry
  // none) and destroys it; ids of 0 or less are left alone.
  void StopAndDestroySession(int32_t sessionId, DWORD waitMs);

  // Stage end: destroys the session when its id is not negative (0
  // included), releases the engine and frees the library.
  void Unload(int32_t sessionId);

  PVPebrix::Engine* engine() const { return m_engine; }
  bool module_loaded() const { return m_module.get() != nullptr; }
  const std::wstring& engine_folder() const { return m_engineFolder; }
  std::wstring library_path() const;

 private:
  Logger& m_log;
  std::wstring m_engineFolder;
  ScopedModule m_module;
  PVPebrix::CreateEngineFunc m_createEngine = nullptr;
  PVPebrix::ReleaseEngineFunc m_releaseEngine = nullptr;
  PVPebrix::Engine* m_engine = nullptr;
};
