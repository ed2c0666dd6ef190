// Host and port splitting and the origins made from them.
#include "http_util/http_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(HostSettings, SplitIntoHostAndPortAndMakeOrigins) {
  struct Case {
    const char* authority;
    bool ok;
    const char* host;
    uint16_t port;
    const char* reportOrigin;     // http, default port 8001
    const char* shortLinkOrigin;  // https, default port 443
  } cases[] = {
      {"svc.example.com", true, "svc.example.com", 8000, "http://svc.example.com:8001",
       "https://svc.example.com"},
      {"127.0.0.1:9001", true, "127.0.0.1", 9001, "http://127.0.0.1:9001", "https://127.0.0.1:9001"},
      {"[::1]:7", true, "::1", 7, "http://[::1]:7", "https://[::1]:7"},
      {"::1", true, "::1", 8000, "http://[::1]:8001", "https://[::1]"},
      {"", false, "", 0, "", ""},
      {":80", false, "", 0, "", ""},
      {"host:", false, "", 0, "", ""},
      {"host:0", false, "", 0, "", ""},
      {"host:70000", false, "", 0, "", ""},
      {"host:8x", false, "", 0, "", ""},
  };
  using omra_kiv::http_util::HttpOrigin;
  using omra_kiv::http_util::SplitHostPort;
  for (const Case& c : cases) {
    std::string host;
    uint16_t port = 0;
    // Rejected authorities are an empty one, an empty host, an empty port, port 0, a port past
    // 65535 such as 70000, and non-digits such as "8x".
    EXPECT_EQ(SplitHostPort(c.authority, 8000, host, port), c.ok) << c.authority;
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      // Host and port are checked only on success, since a rejected split promises no outputs.
      EXPECT_EQ(port, c.port);
    }
    // For every rejected authority both origins are expected to be empty strings.
    EXPECT_EQ(HttpOrigin("http", c.authority, 8001), c.reportOrigin);
    EXPECT_EQ(HttpOrigin("https", c.authority, 443), c.shortLinkOrigin);
  }
}

}  // namespace
