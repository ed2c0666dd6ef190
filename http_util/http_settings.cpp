// Transfer settings shared by the UI thread (which sets them at start-up)
// and every thread that sends a report.
#include "http_util/http_settings.h"

#include <cstdlib>

#include "common/critical_section.h"
#include "common/never_destroyed.h"

namespace omra_kiv {
namespace http_util {
namespace {

// Both strings are read and written only under this lock, through Store and Load.
struct Settings {
  critical_section lock;
  std::string reportUrl;
  std::string caFile;
};

// Never destroyed: a report sent while the process exits still reads it.
Settings& GetSettings() {
  static NeverDestroyed<Settings> settings;
  return settings.get();
}

void Store(std::string Settings::*field, const std::string& value) {
  Settings& settings = GetSettings();
  scoped_lock hold(settings.lock);
  settings.*field = value;
}

// Returns a copy taken under the lock, so the caller never holds a reference into the shared
// string.
std::string Load(std::string Settings::*field) {
  Settings& settings = GetSettings();
  scoped_lock hold(settings.lock);
  return settings.*field;
}

}  // namespace

bool SplitHostPort(const std::string& authority, uint16_t defaultPort, std::string& host, uint16_t& port) {
  std::string name = authority;
  std::string portText;
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  // No bracket and more than one colon: a bare IPv6 address such as "::1", kept whole as the host
  // with the default port.
  const bool bareIpv6 = bracket == std::string::npos && authority.find(':') != colon;
  if (colon != std::string::npos && !bareIpv6 && (bracket == std::string::npos || colon > bracket)) {
    name = authority.substr(0, colon);
    portText = authority.substr(colon + 1);
  }
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
  }
  if (name.empty()) return false;
  uint16_t value = defaultPort;
  // Catches "host:", whose port text is empty yet must fail; with no colon, npos + 1 wraps to 0
  // and matches only the empty authority already refused above.
  if (!portText.empty() || colon + 1 == authority.size()) {
    // At most five digits and nothing else, so strtol can neither overflow nor accept a sign or
    // space; "00080" still gives 80.
    if (portText.empty() || portText.size() > 5 ||
        portText.find_first_not_of("0123456789") != std::string::npos) {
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

std::string HttpOrigin(const std::string& scheme, const std::string& authority, uint16_t defaultPort) {
  std::string host;
  uint16_t port = 0;
  if (!SplitHostPort(authority, defaultPort, host, port)) return "";
  const uint16_t schemePort = scheme == "https" ? 443 : 80;
  const bool ipv6 = host.find(':') != std::string::npos;
  std::string origin = scheme + "://" + (ipv6 ? "[" + host + "]" : host);
  if (port != schemePort) origin += ":" + std::to_string(port);
  return origin;
}

bool SetReportEndpointHost(const std::string& authority) {
  const std::string url = HttpOrigin("http", authority, kReportEndpointPort);
  // The empty URL of a refused authority is stored too, clearing any endpoint set before.
  Store(&Settings::reportUrl, url);
  return !url.empty();
}

std::string GetReportEndpointUrl() { return Load(&Settings::reportUrl); }

void SetCaFile(const std::string& utf8Path) { Store(&Settings::caFile, utf8Path); }

std::string GetCaFile() { return Load(&Settings::caFile); }

}  // namespace http_util
}  // namespace omra_kiv
