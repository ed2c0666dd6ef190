// Process-wide transfer settings read from "Quillrun.xml" at start-up: the
// report endpoint's host and an extra CA file. Any thread may read them.
#pragma once

#include <cstdint>
#include <string>

namespace omra_kiv {
namespace http_util {

constexpr uint16_t kReportEndpointPort = 8001;

// `authority` is a host name or address, optionally with ":port"; without
// a port the endpoint's fixed port 8001 is used. Empty or invalid turns
// reports off (returns false): the report URL is then empty and no report
// is queued.
bool SetReportEndpointHost(const std::string& authority);
std::string GetReportEndpointUrl();

// A PEM file of CA certificates trusted in addition to the system store
// (UTF-8 path; empty for none). Private deployments and tests use it.
void SetCaFile(const std::string& utf8Path);
std::string GetCaFile();

// "host:port", "[v6]:port" -> host and port; a bare host -> host and
// `defaultPort`. False for an empty host or a port that is no number from 1
// to 65535.
bool SplitHostPort(const std::string& authority, uint16_t defaultPort, std::string& host, uint16_t& port);

// "scheme://host[:port]" for an authority, the default port filled in; the
// port is left out when it is the scheme's own (80, 443). Empty when
// SplitHostPort refuses the authority.
std::string HttpOrigin(const std::string& scheme, const std::string& authority, uint16_t defaultPort);

}  // namespace http_util
}  // namespace omra_kiv
