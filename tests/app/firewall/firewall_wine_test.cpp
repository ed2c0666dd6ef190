// The real firewall objects of the running system (Wine's are partial): each
// path must end with true or false, never with a crash or a hang.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/firewall.h"
#include "common/com_owners.h"

namespace {

std::wstring ExePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

TEST(FirewallWineTest, RulePathEndsCleanly) {
  ScopedComInit com;
  ASSERT_TRUE(com.succeeded());
  const std::wstring path = FirewallRulePath(ExePath().c_str());
  const bool registered = RegisterFirewallRules(path.c_str());
  std::printf("RegisterFirewallRules: %s\n", registered ? "true" : "false");
  // A second start must not fail differently from the first.
  EXPECT_EQ(registered, RegisterFirewallRules(path.c_str()));
}

TEST(FirewallWineTest, AuthorizedApplicationPathEndsCleanly) {
  ScopedComInit com;
  ASSERT_TRUE(com.succeeded());
  const bool added = AddFirewallAuthorizedApplication(ExePath().c_str());
  std::printf("AddFirewallAuthorizedApplication: %s\n", added ? "true" : "false");
}

TEST(FirewallWineTest, WithoutComEveryPathGivesFalse) {
  EXPECT_FALSE(RegisterFirewallRules(L"c:\\x.exe"));
  EXPECT_FALSE(AddFirewallAuthorizedApplication(L"c:\\x.exe"));
}

}  // namespace
