// The real firewall objects of the running system (Wine's are partial): each
// path must end with true or false, never with a crash or a hang.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/firewall.h"

namespace {

class ComScope {
 public:
  ComScope() : m_hr(CoInitialize(nullptr)) {}
  ~ComScope() {
    if (SUCCEEDED(m_hr)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  HRESULT hr() const { return m_hr; }

 private:
  HRESULT m_hr;
};

std::wstring ExePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

TEST(FirewallWineTest, RulePathEndsCleanly) {
  ComScope com;
  ASSERT_TRUE(SUCCEEDED(com.hr()));
  const std::wstring path = FirewallRulePath(ExePath().c_str());
  const bool registered = RegisterFirewallRules(path.c_str());
  std::printf("RegisterFirewallRules: %s\n", registered ? "true" : "false");
  // A second start must not fail differently from the first.
  EXPECT_EQ(registered, RegisterFirewallRules(path.c_str()));
}

TEST(FirewallWineTest, AuthorizedApplicationPathEndsCleanly) {
  ComScope com;
  ASSERT_TRUE(SUCCEEDED(com.hr()));
  const bool added = AddFirewallAuthorizedApplication(ExePath().c_str());
  std::printf("AddFirewallAuthorizedApplication: %s\n", added ? "true" : "false");
}

TEST(FirewallWineTest, WithoutComEveryPathGivesFalse) {
  EXPECT_FALSE(RegisterFirewallRules(L"c:\\x.exe"));
  EXPECT_FALSE(AddFirewallAuthorizedApplication(L"c:\\x.exe"));
}

}  // namespace
