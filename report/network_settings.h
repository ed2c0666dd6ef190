// The hosts of the platform's services that "Quillrun.xml" names, and the
// extra CA file. Each host setting is a host name or address, optionally
// with ":port"; without one the service's fixed port is used.
#pragma once

#include <cstdint>
#include <string>

#include "http_util/http_settings.h"  // the host settings' syntax

struct NetworkSettings {
  std::string report_host;      // Quillrun\Network\ReportHost, HTTP port 8001
  std::string short_link_host;  // Quillrun\Network\ShortLinkHost, HTTPS port 443
  std::string qos_host;         // Quillrun\Network\QosHost, UDP port 8000
  std::string ca_file;          // Quillrun\Network\CaFile, PEM, relative to the executable
};

constexpr uint16_t kQosServerPort = 8000;

class CConfig;

// The settings as the store gives them, blanks around each value dropped;
// the CA file made absolute (relative paths lie beside the executable).
NetworkSettings ReadNetworkSettings(CConfig& config);
// The same from "Quillrun.xml" beside the executable.
NetworkSettings ReadNetworkSettings();
