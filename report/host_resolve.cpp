// Name resolution for the QOS start-up; UI thread, which waits for it no
// longer than the caller's bound.
#include "report/host_resolve.h"

#include <winsock2.h>

#include "lib_src/pellax/pellax_resolve.h"

namespace {

bool StartWinsockOnce() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }();
  return started;
}

}  // namespace

std::string ResolveHostIpv4(const std::string& host, int waitMs) {
  if (host.empty() || !StartWinsockOnce()) return "";
  in_addr address;
  if (sock_resolve_ipv4(host.c_str(), waitMs, &address) != 0) return "";
  const unsigned char* a = reinterpret_cast<const unsigned char*>(&address);
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
         std::to_string(a[3]);
}
