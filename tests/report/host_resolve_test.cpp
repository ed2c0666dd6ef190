// Host names resolved to dotted IPv4 addresses.
#include "report/host_resolve.h"

#include <gtest/gtest.h>

namespace {

TEST(ResolveHost, GivesDottedIpv4OrEmpty) {
  EXPECT_EQ(ResolveHostIpv4("127.0.0.1", 10000), "127.0.0.1");
  EXPECT_EQ(ResolveHostIpv4("localhost", 10000), "127.0.0.1");
  EXPECT_EQ(ResolveHostIpv4("", 10000), "");
}

}  // namespace
