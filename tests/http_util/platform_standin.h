// Test-side handle on the loopback stand-in of the platform's services
// (standins/platform_server): starts it as a host process from under Wine,
// reads its ports, drives its switches and reads back what it received.
#pragma once

#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <functional>
#include <string>

#include <json/json.h>

class PlatformStandin {
 public:
  PlatformStandin() = default;
  ~PlatformStandin();
  PlatformStandin(const PlatformStandin&) = delete;
  PlatformStandin& operator=(const PlatformStandin&) = delete;

  bool Start();  // false (with a message in error()) when it did not come up
  void Stop();

  std::string HttpBase() const;   // "http://127.0.0.1:<port>"
  std::string HttpsBase() const;  // "https://127.0.0.1:<port>"
  std::string HttpAuthority() const;
  std::string HttpsAuthority() const;
  const std::string& CaFile() const { return m_caFile; }  // Windows path, UTF-8
  const std::string& error() const { return m_error; }

  // POST /__control with `settings` (a JSON object text).
  bool Control(const std::string& settings);
  Json::Value State();  // GET /__control/state; null on failure

 private:
  std::wstring m_stateDir;
  int m_httpPort = 0;
  int m_httpsPort = 0;
  std::string m_caFile;
  std::string m_error;
  bool m_running = false;
};

// Blocking request for test set-up and checks, outside the client under test.
bool SyncRequest(const std::string& url, const std::string* postBody, std::string* response, long* status);

// Runs the calling thread's message loop until `done` holds or `timeoutMs`
// passes; returns `done()`. A WM_QUIT on the way is dropped.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);

// The Unix path of a Windows path under Wine; empty elsewhere.
std::string ToUnixPath(const std::wstring& windowsPath);
