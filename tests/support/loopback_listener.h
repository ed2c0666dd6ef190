// A listening TCP socket on a free loopback port and the one client it
// takes: the endpoint of tests that hold or stall a request themselves.
#pragma once

#include <winsock2.h>  // before windows.h

#include <string>

namespace testsupport {

class LoopbackListener {
 public:
  LoopbackListener();  // port() is 0 when it could not listen
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return m_port; }
  std::string Url(const std::string& path = "/") const;  // "http://127.0.0.1:<port>" + path
  SOCKET listener() const { return m_listener; }

  // Takes the next client (at once or not at all when nonBlocking); the
  // client is closed with the listener. INVALID_SOCKET when there is none.
  SOCKET TakeClient(bool nonBlocking = false);

  // Closes the listening socket now: an accept waiting on it on another
  // thread returns INVALID_SOCKET.
  void Close();

 private:
  SOCKET m_listener = INVALID_SOCKET;
  SOCKET m_client = INVALID_SOCKET;
  int m_port = 0;
};

}  // namespace testsupport
