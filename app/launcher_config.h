// The downloaded launcher's own files, prepared for its first start: the
// distribution id in its enciphered JSON configuration, and its local
// databases removed. UI thread, after the download.
#pragma once

#include <cstdint>
#include <string>

class Logger;

// The launcher's configuration holds a few settings; one larger than this
// is not read (it lies in the install folder, which other programs can write).
constexpr uint32_t kMaxLauncherConfigBytes = 1024 * 1024;

enum class DistributeIdResult {
  kWritten,
  kNoId,            // empty id: the file is not touched
  kNoFile,          // logged
  kUnreadable,      // larger than kMaxLauncherConfigBytes (logged), cannot be read or
                    // deciphered, or no JSON object
  kNoLauncherInfo,  // no member "LauncherInfo" that is an object or null: left unchanged
  kWriteFailed,     // the old file is kept
};

// Sets LauncherInfo.DistributeID in the configuration at `path` (JSON,
// enciphered as a whole with the settings-file cipher) and writes it back
// in styled form with the comments it had. A null LauncherInfo becomes an
// object holding the id.
DistributeIdResult WriteLauncherDistributeId(const std::wstring& path, const std::wstring& distributeId,
                                             Logger& logger);

// Deletes "brov_launcher\test_launcher.db" and "brov_launcher\production_launcher.db"
// under `appDataDir` where present; a failed delete is not reported. Only
// plain files with one name go, reached through a "brov_launcher" that is
// no link or junction (held meanwhile); anything else is left and logged.
void DeleteLauncherDatabases(const std::wstring& appDataDir, Logger& logger);
