// Recording fakes of the firewall objects and a factory that hands them out.
#pragma once

#include <string>
#include <vector>

#include "app/firewall.h"
#include "netfw_stubs.h"

// An existing or new rule; remembers every property set, in order.
class FakeRule : public StubINetFwRule {
 public:
  // A null name or application stores an empty string and marks that property unreadable through
  // nameReadable or applicationReadable; the match tests pass null this way to build their
  // "unreadable name" and "unreadable path" cases. The profiles argument is the bit mask the rule
  // walk reads, such as 2 for private or 7 for all profiles.
  FakeRule(const wchar_t* name, const wchar_t* application, long profiles)
      : name(name ? name : L""),
        application(application ? application : L""),
        profiles(profiles),
        nameReadable(name != nullptr),
        applicationReadable(application != nullptr) {}

  // The getters serve the walk over existing rules. The putters serve a new rule being filled, and
  // each one appends its property to puts.
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_ApplicationName(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_Profiles(LONG* out) override;
  HRESULT STDMETHODCALLTYPE put_Name(BSTR value) override;
  HRESULT STDMETHODCALLTYPE put_Description(BSTR value) override;
  HRESULT STDMETHODCALLTYPE put_ApplicationName(BSTR value) override;
  HRESULT STDMETHODCALLTYPE put_Direction(NET_FW_RULE_DIRECTION value) override;
  HRESULT STDMETHODCALLTYPE put_Action(NET_FW_ACTION value) override;
  HRESULT STDMETHODCALLTYPE put_Protocol(LONG value) override;
  HRESULT STDMETHODCALLTYPE put_Profiles(LONG value) override;
  HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_EdgeTraversal(VARIANT_BOOL value) override;

  std::wstring name, description, application;
  long direction = 0, action = 0, protocol = 0, profiles = 0;
  VARIANT_BOOL enabled = 0, edgeTraversal = 0;
  bool nameReadable, applicationReadable;
  // Property names are joined by commas with no trailing comma, so a rule stopped at Protocol
  // reads "Name,Description,ApplicationName,Direction,Action,Protocol".
  std::string puts;        // "Name,Description,..." in call order
  // The failing property still appears in puts, and no property after it does.
  std::string failingPut;  // a property whose put fails

 private:
  HRESULT Put(const char* property);
};

// Stands in for the rules collection. The enumerator from get__NewEnum walks items, and Add keeps
// each rule it is given in added.
class FakeRules : public StubINetFwRules {
 public:
  ~FakeRules() override;
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE Add(INetFwRule* rule) override;

  // Items the enumeration yields; a null item is a non-rule object.
  std::vector<IDispatch*> items;
  // Rules given to Add, in call order. A fresh registration leaves two here, for protocols 6 and
  // 17.
  std::vector<FakeRule*> added;
  // Set to a failure such as E_ACCESSDENIED to make Add fail, which makes AddFirewallRule return
  // false.
  HRESULT addResult = S_OK;
  // Makes get__NewEnum fail. FindFirewallRule then returns 0 even when items holds a matching
  // rule.
  bool enumFails = false;
};

class FakePolicy2 : public StubINetFwPolicy2 {
 public:
  FakePolicy2();
  ~FakePolicy2() override;
  HRESULT STDMETHODCALLTYPE get_Rules(INetFwRules** out) override;
  // The collection get_Rules hands out. Tests reach through this pointer to seed items and to read
  // added.
  FakeRules* rules;
  // Makes get_Rules fail. FindFirewallRule then returns 0 and AddFirewallRule returns false.
  bool rulesFail = false;
};

class FakeApplication : public StubINetFwAuthorizedApplication {
 public:
  HRESULT STDMETHODCALLTYPE put_ProcessImageFileName(BSTR value) override;
  HRESULT STDMETHODCALLTYPE put_Name(BSTR value) override;
  std::wstring image, name;
  // Records "ProcessImageFileName;Name;" with a semicolon after each property, unlike the
  // comma-joined puts of FakeRule.
  std::string puts;
  // Makes both putters fail. AddFirewallAuthorizedApplication ignores these results and still
  // returns true.
  bool putsFail = false;
};

class FakeApplications : public StubINetFwAuthorizedApplications {
 public:
  ~FakeApplications() override;
  HRESULT STDMETHODCALLTYPE Add(INetFwAuthorizedApplication* application) override;
  std::vector<INetFwAuthorizedApplication*> added;
  // A failure here is the one application error that AddFirewallAuthorizedApplication reports as
  // false.
  HRESULT addResult = S_OK;
};

class FakeProfile : public StubINetFwProfile {
 public:
  FakeProfile();
  ~FakeProfile() override;
  HRESULT STDMETHODCALLTYPE get_AuthorizedApplications(INetFwAuthorizedApplications** out) override;
  // The end of the chain manager, then policy, then profile, then applications, which the tests
  // walk to count added applications.
  FakeApplications* applications;
};

class FakeLocalPolicy : public StubINetFwPolicy {
 public:
  FakeLocalPolicy();
  ~FakeLocalPolicy() override;
  HRESULT STDMETHODCALLTYPE get_CurrentProfile(INetFwProfile** out) override;
  FakeProfile* profile;
  // Makes get_CurrentProfile fail, so no application reaches Add.
  bool profileFails = false;
};

class FakeManager : public StubINetFwMgr {
 public:
  FakeManager();
  ~FakeManager() override;
  HRESULT STDMETHODCALLTYPE get_LocalPolicy(INetFwPolicy** out) override;
  FakeLocalPolicy* policy;
};

// Hands out the fakes above; each Create* can be made to fail.
class FakeFirewallCom : public FirewallComFactory {
 public:
  FakeFirewallCom();
  ~FakeFirewallCom() override;
  HRESULT CreatePolicy2(INetFwPolicy2** policy) override;
  HRESULT CreateRule(INetFwRule** rule) override;
  HRESULT CreateManager(INetFwMgr** manager) override;
  HRESULT CreateAuthorizedApplication(INetFwAuthorizedApplication** application) override;

  // The objects the Create* methods hand out. Tests seed and inspect them through these pointers.
  FakePolicy2* policy2;
  FakeManager* manager;
  FakeApplication* application;
  // Every rule CreateRule made, in order, including rules that stopped before Add.
  std::vector<FakeRule*> createdRules;
  // Handed to each created rule as its failingPut. For example, "Protocol" stops a rule after its
  // sixth put.
  std::string failingRulePut;
  // Each flag makes its Create* call fail, and it stays set until the test clears it.
  bool policy2Fails = false, ruleFails = false, managerFails = false, applicationFails = false;
};
