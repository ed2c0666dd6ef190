// Parsing of the service host settings; any thread.
#include "report/network_settings.h"

#include <cstdlib>

bool SplitHostPort(const std::string& authority, uint16_t defaultPort, std::string& host,
                   uint16_t& port) {
  std::string name = authority;
  std::string portText;
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    name = authority.substr(0, colon);
    portText = authority.substr(colon + 1);
  }
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
  }
  if (name.empty()) return false;
  uint16_t value = defaultPort;
  if (!portText.empty()) {
    if (portText.find_first_not_of("0123456789") != std::string::npos || portText.size() > 5) {
      return false;
    }
    const long parsed = strtol(portText.c_str(), nullptr, 10);
    if (parsed < 1 || parsed > 65535) return false;
    value = static_cast<uint16_t>(parsed);
  }
  host = name;
  port = value;
  return true;
}

// Until the settings store is wired in, no host is configured: every
// service is off and says so in the log.
NetworkSettings ReadNetworkSettings() { return NetworkSettings(); }
