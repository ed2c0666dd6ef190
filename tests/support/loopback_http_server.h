// A loopback HTTP server for tests: it answers every request with the same
// bytes, written as given (so a test can send a cut or broken reply), and
// closes the connection. Accepts on its own thread.
#pragma once

#include <winsock2.h>  // before windows.h

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/loopback_listener.h"

namespace testsupport {

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::string reply);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return m_listener.port(); }  // 0 when it did not start
  std::string Url(const std::string& path) const { return m_listener.Url(path); }
  int requests() const { return m_requests; }
  int connections() const { return m_connections; }  // accepted, whatever was sent

  // A whole reply with that status line, content type and body.
  static std::string Reply(const std::string& status, const std::string& contentType,
                           const std::string& body);

 private:
  void Serve(SOCKET listener);

  std::string m_reply;
  LoopbackListener m_listener;
  std::atomic<int> m_requests{0};
  std::atomic<int> m_connections{0};
  std::thread m_thread;
};

}  // namespace testsupport
