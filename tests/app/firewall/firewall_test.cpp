// Firewall registration through recording fakes of the COM objects.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "firewall_fakes.h"

namespace {

// Already lower case with single backslashes, which is the form FirewallRulePath produces, so
// matches against it need no normalising.
const wchar_t kPath[] = L"c:\\games\\quillrun\\quillrun.exe";

class FirewallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The live count is taken before the fakes are built, so TearDown checks only the objects this
    // test created.
    baseline_ = g_liveFakeObjects;
    com_.reset(new FakeFirewallCom);
  }
  void TearDown() override {
    // Destroying the factory drops the references the fakes hold. If the code under test missed a
    // Release, the count stays above baseline and the check fails.
    com_.reset();
    EXPECT_EQ(baseline_, g_liveFakeObjects) << "a COM reference was not released";
  }
  void AddExisting(const wchar_t* name, const wchar_t* application, long profiles) {
    // The new rule's starting reference belongs to items.
    com_->policy2->rules->items.push_back(new FakeRule(name, application, profiles));
  }
  const std::vector<FakeRule*>& added() const { return com_->policy2->rules->added; }

  int baseline_ = 0;
  std::unique_ptr<FakeFirewallCom> com_;
};

TEST_F(FirewallTest, FreshPolicyGetsInboundTcpAndUdpRules) {
  EXPECT_TRUE(RegisterFirewallRules(kPath, *com_));
  ASSERT_EQ(2u, added().size());
  // 6 is TCP and 17 is UDP, in the order the rules are added.
  const long protocols[] = {6, 17};
  for (size_t i = 0; i < 2; ++i) {
    const FakeRule& rule = *added()[i];
    EXPECT_EQ(
        "Name,Description,ApplicationName,Direction,Action,Protocol,Profiles,Enabled,"
        "EdgeTraversal",
        rule.puts);
    EXPECT_EQ(L"Quillrun", rule.name);
    EXPECT_EQ(L"Quillrun", rule.description);
    EXPECT_EQ(kPath, rule.application);
    EXPECT_EQ(NET_FW_RULE_DIR_IN, rule.direction);
    EXPECT_EQ(NET_FW_ACTION_ALLOW, rule.action);
    EXPECT_EQ(protocols[i], rule.protocol);
    // 2 | 4 gives a mask of 6: private and public, without domain.
    EXPECT_EQ(NET_FW_PROFILE2_PRIVATE | NET_FW_PROFILE2_PUBLIC, rule.profiles);
    EXPECT_EQ(VARIANT_TRUE, rule.enabled);
    EXPECT_EQ(VARIANT_TRUE, rule.edgeTraversal);
  }
}

struct ExistingRule {
  const wchar_t* name;  // null: unreadable
  const wchar_t* application;
  long profiles;
};

struct MatchCase {
  const char* what;
  std::vector<ExistingRule> rules;  // a rule with name L"<not a rule>" is a non-rule item
  // 0 means a match was found and nothing is added; 2 means both the TCP and the UDP rule are
  // added.
  size_t rulesAdded;
};

class FirewallMatchTest : public FirewallTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(FirewallMatchTest, AddsRulesOnlyWithoutAMatch) {
  for (const ExistingRule& rule : GetParam().rules) {
    // The name is checked for null first, because a null name is the unreadable-rule case rather
    // than the sentinel.
    if (rule.name && std::wstring(rule.name) == L"<not a rule>") {
      com_->policy2->rules->items.push_back(nullptr);
    } else {
      AddExisting(rule.name, rule.application, rule.profiles);
    }
  }
  // FindFirewallRule returns 1 exactly when no rules should be added. For example, profiles 4
  // gives rulesAdded 2, so the expected value is 0.
  EXPECT_EQ(static_cast<int>(GetParam().rulesAdded == 0), FindFirewallRule(com_->policy2, kPath));
  EXPECT_TRUE(RegisterFirewallRules(kPath, *com_));
  EXPECT_EQ(GetParam().rulesAdded, added().size());
}

const wchar_t kUpperPath[] = L"C:\\Games\\Quillrun\\Quillrun.exe";

// Taken together, the cases show that a match needs the private bit (2 and 7 match, 4 does not)
// and an exact-case name and path. The walk skips a rule whose name cannot be read, does not count
// a rule whose path cannot be read, and stops at a non-rule item, so a match after that item is
// never seen.
INSTANTIATE_TEST_SUITE_P(
    Rules, FirewallMatchTest,
    ::testing::Values(MatchCase{"private rule exists", {{L"Quillrun", kPath, 2}}, 0},
                      MatchCase{"all profiles", {{L"Quillrun", kPath, 7}}, 0},
                      MatchCase{"public only does not count", {{L"Quillrun", kPath, 4}}, 2},
                      MatchCase{"path in another case", {{L"Quillrun", kUpperPath, 2}}, 2},
                      MatchCase{"name in another case", {{L"quillrun", kPath, 2}}, 2},
                      MatchCase{"other rules first", {{L"Other", kPath, 2}, {L"Quillrun", kPath, 2}}, 0},
                      MatchCase{"unreadable name skipped", {{nullptr, kPath, 2}, {L"Quillrun", kPath, 2}}, 0},
                      MatchCase{"unreadable path skipped", {{L"Quillrun", nullptr, 2}}, 2},
                      MatchCase{"non-rule item ends the walk",
                                {{L"<not a rule>", nullptr, 0}, {L"Quillrun", kPath, 2}},
                                2}),
    [](const ::testing::TestParamInfo<MatchCase>& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "all profiles" becomes
      // "all_profiles".
      for (const char* c = info.param.what; *c; ++c) name += isalnum(*c) ? *c : '_';
      return name;
    });

TEST_F(FirewallTest, PolicyThatCannotBeCreatedGivesFalse) {
  com_->policy2Fails = true;
  EXPECT_FALSE(RegisterFirewallRules(kPath, *com_));
  // The policy fails before any rule is made.
  EXPECT_TRUE(com_->createdRules.empty());
}

// When get_Rules fails, each AddFirewallRule fails, yet RegisterFirewallRules still returns true.
TEST_F(FirewallTest, UnreadableRulesStillAddBothRulesButFailsEachAdd) {
  com_->policy2->rulesFail = true;
  EXPECT_EQ(0, FindFirewallRule(com_->policy2, kPath));
  EXPECT_FALSE(AddFirewallRule(com_->policy2, kPath, 6, *com_));
  EXPECT_TRUE(RegisterFirewallRules(kPath, *com_));
}

TEST_F(FirewallTest, EnumerationFailureCountsAsNoRule) {
  com_->policy2->rules->enumFails = true;
  AddExisting(L"Quillrun", kPath, 2);
  EXPECT_EQ(0, FindFirewallRule(com_->policy2, kPath));
}

TEST_F(FirewallTest, FailedPropertyStopsTheRuleBeforeAdd) {
  com_->failingRulePut = "Protocol";
  EXPECT_FALSE(AddFirewallRule(com_->policy2, kPath, 6, *com_));
  ASSERT_EQ(1u, com_->createdRules.size());
  // The rule stops at its failing put and is never handed to Add.
  EXPECT_EQ("Name,Description,ApplicationName,Direction,Action,Protocol", com_->createdRules[0]->puts);
  EXPECT_TRUE(added().empty());
}

TEST_F(FirewallTest, RuleAddFailureOrMissingRuleClassGivesFalse) {
  com_->policy2->rules->addResult = E_ACCESSDENIED;
  EXPECT_FALSE(AddFirewallRule(com_->policy2, kPath, 17, *com_));
  // addResult stays at E_ACCESSDENIED, so this second call fails earlier, at rule creation.
  com_->ruleFails = true;
  EXPECT_FALSE(AddFirewallRule(com_->policy2, kPath, 17, *com_));
}

TEST_F(FirewallTest, AuthorizedApplicationGetsThePathUnchanged) {
  const wchar_t path[] = L"C:\\Games\\Quillrun\\Quillrun.exe";
  EXPECT_TRUE(AddFirewallAuthorizedApplication(path, *com_));
  // The application path is kept exactly as given, capitals included; it does not go through
  // FirewallRulePath.
  EXPECT_EQ(path, com_->application->image);
  EXPECT_EQ(L"Quillrun", com_->application->name);
  EXPECT_EQ("ProcessImageFileName;Name;", com_->application->puts);
  ASSERT_EQ(1u, com_->manager->policy->profile->applications->added.size());
}

TEST_F(FirewallTest, AuthorizedApplicationIgnoresPropertyResultsButNotAdd) {
  com_->application->putsFail = true;
  EXPECT_TRUE(AddFirewallAuthorizedApplication(kPath, *com_));
  com_->manager->policy->profile->applications->addResult = E_ACCESSDENIED;
  EXPECT_FALSE(AddFirewallAuthorizedApplication(kPath, *com_));
}

TEST_F(FirewallTest, AuthorizedApplicationFailuresGiveFalse) {
  com_->manager->policy->profileFails = true;
  EXPECT_FALSE(AddFirewallAuthorizedApplication(kPath, *com_));
  com_->manager->policy->profileFails = false;
  // profileFails is cleared first so that this call fails only at application creation.
  // applicationFails then stays set for the third call.
  com_->applicationFails = true;
  EXPECT_FALSE(AddFirewallAuthorizedApplication(kPath, *com_));
  com_->managerFails = true;
  EXPECT_FALSE(AddFirewallAuthorizedApplication(kPath, *com_));
  EXPECT_TRUE(com_->manager->policy->profile->applications->added.empty());
}

TEST(FirewallRulePathTest, LowerCasesAsciiAndCollapsesDoubledBackslashes) {
  EXPECT_EQ(L"c:\\program files\\quillrun\\quillrun.exe",
            FirewallRulePath(L"C:\\Program Files\\Quillrun\\Quillrun.EXE"));
  EXPECT_EQ(L"c:\\a\\b.exe", FirewallRulePath(L"C:\\\\A\\\\B.exe"));
  // A network path keeps its leading pair; later doubles still collapse.
  EXPECT_EQ(L"\\\\server\\x.exe", FirewallRulePath(L"\\\\Server\\\\X.exe"));
  // Only ASCII letters are lowered, so U+00C4 keeps its upper case.
  EXPECT_EQ(L"c:\\\u00c4\\x.exe", FirewallRulePath(L"C:\\\u00c4\\X.exe"));
}

TEST_F(FirewallTest, VersionClassPicksThePath) {
  const wchar_t exe[] = L"C:\\Games\\\\Quillrun.exe";
  // Version class 2 takes the rules route with the normalised path. The doubled backslash
  // collapses and the letters are lowered.
  RegisterWithFirewall(exe, 2, *com_);
  ASSERT_EQ(2u, added().size());
  EXPECT_EQ(L"c:\\games\\quillrun.exe", added()[0]->application);
  EXPECT_TRUE(com_->manager->policy->profile->applications->added.empty());
  // Classes 0 and 1 each add one authorized application with the raw path and add no rules. The
  // totals are therefore 2 applications and still 2 rules.
  for (int versionClass : {0, 1}) {
    RegisterWithFirewall(exe, versionClass, *com_);
    EXPECT_EQ(exe, com_->application->image);
  }
  EXPECT_EQ(2u, com_->manager->policy->profile->applications->added.size());
  EXPECT_EQ(2u, added().size());
}

}  // namespace
