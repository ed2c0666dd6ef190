// The loopback listener of the tests; any thread may take its client.
#include "tests/support/loopback_listener.h"

namespace testsupport {

LoopbackListener::LoopbackListener() {
  WSADATA data;
  // Each listener starts Winsock and the destructor cleans it up. Winsock counts these calls, so
  // several listeners may live at once.
  WSAStartup(MAKEWORD(2, 2), &data);
  m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  // sin_port stays 0, so bind picks a free port, which getsockname reads back into `address`. If
  // any step fails, m_port stays 0.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof(address);
  if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(m_listener, 4) == 0 &&
      getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    m_port = ntohs(address.sin_port);
  }
}

LoopbackListener::~LoopbackListener() {
  // The taken client is closed before the listener, as the header promises.
  if (m_client != INVALID_SOCKET) closesocket(m_client);
  Close();
  WSACleanup();
}

void LoopbackListener::Close() {
  if (m_listener == INVALID_SOCKET) return;
  closesocket(m_listener);
  m_listener = INVALID_SOCKET;
}

std::string LoopbackListener::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

SOCKET LoopbackListener::TakeClient(bool nonBlocking) {
  if (nonBlocking) {
    u_long on = 1;
    // A non-blocking listener makes accept return INVALID_SOCKET at once when no client is
    // waiting. The listener stays non-blocking afterwards.
    ioctlsocket(m_listener, FIONBIO, &on);
  }
  m_client = accept(m_listener, nullptr, nullptr);
  if (nonBlocking && m_client != INVALID_SOCKET) {
    u_long on = 1;
    // The client is made non-blocking as well, so its recv and send do not wait either.
    ioctlsocket(m_client, FIONBIO, &on);
  }
  return m_client;
}

}  // namespace testsupport
