// Name resolution for the QOS start-up; UI thread.
#include "report/host_resolve.h"

#include <winsock2.h>

namespace {

bool StartWinsockOnce() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }();
  return started;
}

}  // namespace

std::string ResolveHostIpv4(const std::string& host) {
  if (host.empty() || !StartWinsockOnce()) return "";
  const hostent* entry = gethostbyname(host.c_str());
  if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4 ||
      entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
    return "";
  }
  const unsigned char* a = reinterpret_cast<const unsigned char*>(entry->h_addr_list[0]);
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
         std::to_string(a[3]);
}
