// Windows Sockets side of the socket layer: create, connect, wait, send,
// receive. Every function reports through its result; nothing is logged.
#include <winsock2.h>
#include <windows.h>

#include <cstring>

#include "lib_src/pellax/pellax_resolve.h"
#include "lib_src/pellax/pellax_sock.h"

namespace {

constexpr int kRecvBusySleepMs = 100;
constexpr int kSendBusySleepMs = 200;
constexpr int kHostSize = 128;

// A wait of -1 is "no limit" (null timeout); anything else is milliseconds.
timeval* ToTimeval(int wait_ms, timeval* tv) {
  if (wait_ms == -1) return nullptr;
  tv->tv_sec = wait_ms / 1000;
  tv->tv_usec = (wait_ms % 1000) * 1000;
  return tv;
}

bool OnlyDigitsAndDots(const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    if ((*p < '0' || *p > '9') && *p != '.') return false;
  }
  return true;
}

int sock_resolve_inet(const char* text, sockaddr_in* out) {
  memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  char host[kHostSize];
  uint16_t port = 0;
  if (sock_split_host_port(text, host, sizeof host, &port) != 0) return -1;
  out->sin_port = htons(port);
  // An empty host would otherwise become 0.0.0.0 on some stacks and send to
  // the local machine: it names no server.
  if (host[0] == 0) return -1;
  if (OnlyDigitsAndDots(host)) {
    unsigned long ip = inet_addr(host);
    if (ip == INADDR_NONE) return -1;
    out->sin_addr.s_addr = ip;
    return 0;
  }
  // A name from a reply: looked up with a bound, whichever thread asks.
  return sock_resolve_ipv4(host, kSockResolveWaitMs, &out->sin_addr);
}

int sock_connect(SOCKET s, const sockaddr* address, int length, int wait_ms) {
  if (connect(s, address, length) == 0) return 0;
  const int error = WSAGetLastError();
  if (error == WSAEISCONN) return 0;
  if (error != WSAEWOULDBLOCK && error != WSAEALREADY) return -1;
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval tv;
  timeval* timeout = wait_ms == -1 ? nullptr : ToTimeval(wait_ms, &tv);
  if (select(0, nullptr, &writable, &failed, timeout) > 0 && !FD_ISSET(s, &failed)) return 0;
  return -1;
}

SOCKET sock_create(const SockAddress& address, const SockProtocol& protocol) {
  switch (protocol.id) {
    case SOCK_PROTO_TCP:
    case SOCK_PROTO_CHTTP:
      return socket(AF_INET, SOCK_STREAM, 0);
    case SOCK_PROTO_UDP:
      return socket(AF_INET, SOCK_DGRAM, 0);
    case SOCK_PROTO_UNIX: {
      // The type option is looked up, but the local socket is a stream.
      const SockOption* type = sock_find_option(&address, "type");
      if (type != nullptr) sock_find_socket_type(type->value);
      return socket(1 /* AF_UNIX */, SOCK_STREAM, 0);
    }
    default:
      return INVALID_SOCKET;
  }
}

// Waits for the socket in the read or write set; >0 ready, 0 not yet, <0
// error (the Windows Sockets error in *error).
int WaitFor(SOCKET s, bool for_read, int wait_ms, int* error) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv;
  int count = for_read ? select(0, &set, nullptr, nullptr, ToTimeval(wait_ms, &tv))
                       : select(0, nullptr, &set, nullptr, ToTimeval(wait_ms, &tv));
  if (count == SOCKET_ERROR) *error = WSAGetLastError();
  return count;
}

// One receive or send after an optional wait: bytes moved, 0 for "not yet",
// -1 failed wait, -2 failed transfer, -3 nothing moved (peer gone).
int Transfer(SOCKET s, bool receiving, char* data, int length, int wait_ms) {
  if (wait_ms != 0) {
    int error = 0;
    const int ready = WaitFor(s, receiving, wait_ms, &error);
    if (ready == 0) return 0;
    // An interrupted wait counts as "nothing yet" for a receive only.
    if (ready < 0) return receiving && error == WSAEINTR ? 0 : -1;
  }
  const int moved = receiving ? recv(s, data, length, 0) : send(s, data, length, 0);
  if (moved > 0) return moved;
  if (moved == 0) return -3;
  if (WSAGetLastError() == WSAEWOULDBLOCK) {
    if (wait_ms != 0) Sleep(receiving ? kRecvBusySleepMs : kSendBusySleepMs);
    return 0;
  }
  return -2;
}

}  // namespace

int sock_open(const char* text, int wait_ms) {
  SockAddress address;
  if (sock_parse_address(text, &address) != 0) return -1;
  const SockProtocol* protocol = sock_find_protocol(address.proto);
  if (protocol == nullptr) return -1;
  SOCKET s = sock_create(address, *protocol);
  if (s == INVALID_SOCKET) return -1;
  u_long non_blocking = 1;
  ioctlsocket(s, FIONBIO, &non_blocking);
  if (protocol->id == SOCK_PROTO_TCP || protocol->id == SOCK_PROTO_UDP) {
    sockaddr_in peer;
    if (sock_resolve_inet(address.address, &peer) == 0 &&
        sock_connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer, wait_ms) == 0) {
      return static_cast<int>(s);
    }
  }
  closesocket(s);
  return -1;
}

int sock_recv(int sock, char* buffer, int size, int wait_ms) {
  return Transfer(static_cast<SOCKET>(sock), true, buffer, size, wait_ms);
}

int sock_send(int sock, const char* data, int length, int wait_ms) {
  return Transfer(static_cast<SOCKET>(sock), false, const_cast<char*>(data), length, wait_ms);
}

int sock_close(int sock) { return closesocket(static_cast<SOCKET>(sock)); }

int sock_startup(int major, int minor) {
  WSADATA data;
  return WSAStartup(MAKEWORD(major, minor), &data);
}

int sock_cleanup() {
  WSACleanup();
  return 0;
}

int sock_gettimeofday(SockTimeval* now) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  now->tv_usec = static_cast<int32_t>((ticks / 10) % 1000000);
  now->tv_sec = static_cast<int32_t>((ticks - 116444736000000000ULL) / 10000000ULL);
  return 0;
}

void sock_sleep_us(uint32_t microseconds) { SleepEx(microseconds / 1000, TRUE); }
