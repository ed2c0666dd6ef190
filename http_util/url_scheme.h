// Which URLs the HTTP client fetches at all: http and https only. A URL of
// any other scheme (file, ftp, dict, ...) could make the elevated program
// read local files or network shares with the player's credentials, or talk
// other protocols to any host.
#pragma once

#include <string>

namespace omra_kiv {
namespace http_util {

// True when libcurl would fetch `url` over http or https. The URL is read by
// libcurl's own parser with the rules of a transfer, so a URL without a
// scheme counts as the scheme libcurl would guess for it ("ftp.host/x" is
// ftp). False for a URL libcurl cannot parse.
bool IsHttpUrl(const std::string& url);

// The protocol list every easy handle is limited to, redirects included.
constexpr char kHttpProtocols[] = "http,https";

}  // namespace http_util
}  // namespace omra_kiv
