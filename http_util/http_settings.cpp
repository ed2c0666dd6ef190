// Transfer settings shared by the UI thread (which sets them at start-up)
// and every thread that sends a report.
#include "http_util/http_settings.h"

#include "bus/critical_section.h"

namespace omra_kiv {
namespace http_util {
namespace {

struct Settings {
  critical_section lock;
  std::string reportUrl;
  std::string caFile;
};

Settings& GetSettings() {
  static Settings settings;
  return settings;
}

bool HasPort(const std::string& authority) {
  if (!authority.empty() && authority[0] == '[') {
    return authority.find("]:") != std::string::npos;
  }
  return authority.find(':') != std::string::npos;
}

}  // namespace

std::string WithDefaultPort(const std::string& authority, int port) {
  if (authority.empty() || HasPort(authority)) return authority;
  return authority + ":" + std::to_string(port);
}

void SetReportEndpointHost(const std::string& authority) {
  std::string url;
  if (!authority.empty()) url = "http://" + WithDefaultPort(authority, kReportEndpointPort);
  Settings& settings = GetSettings();
  scoped_lock hold(settings.lock);
  settings.reportUrl = url;
}

std::string GetReportEndpointUrl() {
  Settings& settings = GetSettings();
  scoped_lock hold(settings.lock);
  return settings.reportUrl;
}

void SetCaFile(const std::string& utf8Path) {
  Settings& settings = GetSettings();
  scoped_lock hold(settings.lock);
  settings.caFile = utf8Path;
}

std::string GetCaFile() {
  Settings& settings = GetSettings();
  scoped_lock hold(settings.lock);
  return settings.caFile;
}

}  // namespace http_util
}  // namespace omra_kiv
