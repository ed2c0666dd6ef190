// Name lookups with a bound on the wait: the system's resolver may not
// answer for a minute, and the caller may be a window's thread.
#pragma once

#include <winsock2.h>

// The wait of the socket layer's own lookups: the HTTP client's default
// connect time-out.
constexpr int kSockResolveWaitMs = 10000;

// 0 and the first IPv4 address of `host` in *out, or -1 when the name does
// not resolve or the resolver has not answered within `wait_ms`. The lookup
// runs on a thread of its own; one that outlasts the wait is left to end by
// itself. Windows Sockets must be started.
int sock_resolve_ipv4(const char* host, int wait_ms, in_addr* out);
