// A loopback HTTP server for tests: it answers every request with the same
// bytes, written as given (so a test can send a cut or broken reply), and
// closes the connection. Accepts on its own thread.
#pragma once

#include <winsock2.h>  // before windows.h

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::string reply);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return m_port; }              // 0 when it did not start
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
  int requests() const { return m_requests; }
  int connections() const { return m_connections; }  // accepted, whatever was sent

  // A whole reply with that status line, content type and body.
  static std::string Reply(const std::string& status, const std::string& contentType,
                           const std::string& body);

 private:
  void Serve();

  std::string m_reply;
  SOCKET m_listener = INVALID_SOCKET;
  int m_port = 0;
  std::atomic<int> m_requests{0};
  std::atomic<int> m_connections{0};
  std::thread m_thread;
};

}  // namespace testsupport
