#pragma once

#include <string>

// The first IPv4 address of a host name as dotted text, or empty when
// Windows Sockets cannot start, the name does not resolve or the resolver
// has not answered within `waitMs` (the lookup runs on a thread of its own).
// Starts Windows Sockets 1.1 once and keeps that reference for the rest of
// the process.
std::string ResolveHostIpv4(const std::string& host, int waitMs);
