// The loopback HTTP server of the tests: set up on the test's thread, served
// on its own.
#include "tests/support/loopback_http_server.h"

namespace testsupport {

LoopbackHttpServer::LoopbackHttpServer(std::string reply) : m_reply(std::move(reply)) {
  if (m_listener.port() == 0) return;
  // The thread keeps its own copy of the socket: closing it is what ends
  // the thread's accept.
  m_thread = std::thread([this, listener = m_listener.listener()] { Serve(listener); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  m_listener.Close();
  if (m_thread.joinable()) m_thread.join();
}

std::string LoopbackHttpServer::Reply(const std::string& status, const std::string& contentType,
                                      const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
         "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void LoopbackHttpServer::Serve(SOCKET listener) {
  for (;;) {
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    ++m_connections;
    // The whole request head first: a reply to a half-read request may be
    // reset before the client reads it.
    std::string request;
    char chunk[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int got = recv(client, chunk, sizeof(chunk), 0);
      if (got <= 0) break;
      request.append(chunk, static_cast<size_t>(got));
    }
    ++m_requests;
    send(client, m_reply.data(), static_cast<int>(m_reply.size()), 0);
    shutdown(client, SD_SEND);
    closesocket(client);
  }
}

}  // namespace testsupport
