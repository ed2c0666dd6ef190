// Process-wide transfer settings read from "Quillrun.xml" at start-up: the
// report endpoint's host and an extra CA file. Any thread may read them.
#pragma once

#include <string>

namespace omra_kiv {
namespace http_util {

constexpr int kReportEndpointPort = 8001;

// `authority` is a host name or address, optionally with ":port"; without
// a port the endpoint's fixed port 8001 is used. Empty turns reports off:
// the report URL is then empty and no report is queued.
void SetReportEndpointHost(const std::string& authority);
std::string GetReportEndpointUrl();

// A PEM file of CA certificates trusted in addition to the system store
// (UTF-8 path; empty for none). Private deployments and tests use it.
void SetCaFile(const std::string& utf8Path);
std::string GetCaFile();

// "host" -> "host:port" unless the authority already names a port.
std::string WithDefaultPort(const std::string& authority, int port);

}  // namespace http_util
}  // namespace omra_kiv
