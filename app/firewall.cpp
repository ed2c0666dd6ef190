// Firewall registration at start-up (UI thread, before any window).
#include "app/firewall.h"

#include <oleauto.h>

#include "common/com_owners.h"

namespace {

// Class identifiers of the Vista firewall objects (not in MinGW's uuid library).
const CLSID kClsidNetFwPolicy2 = {
    0xe2b3c97f, 0x6ae1, 0x41ac, {0x81, 0x7a, 0xf6, 0xf9, 0x21, 0x66, 0xd7, 0xdd}};
// Used only by CreateRule. Like the policy class, it is created in-process by class identifier,
// with no registry lookup of a ProgID.
const CLSID kClsidNetFwRule = {0x2c5bc43e, 0x3369, 0x4c33, {0xab, 0x0c, 0xbe, 0x94, 0x69, 0x67, 0x7a, 0xf4}};

// Resolves the ProgID to a class identifier through the registry and then creates the object for
// interface T. A failed lookup returns its HRESULT unchanged and creates nothing.
template <typename T>
HRESULT CreateByProgId(const wchar_t* progId, T** object) {
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(T), reinterpret_cast<void**>(object));
}

// One property of the new rule; the first that fails ends the rule.
bool SetRuleProperties(INetFwRule* rule, const wchar_t* path, long protocol) {
  // The same name serves as the rule's name and its description.
  const ScopedBstr name(kFirewallRuleName);
  const ScopedBstr application(path);
  // The && chain stops at the first put that fails, so AddFirewallRule never adds a
  // half-configured rule. The profiles are private and public, not domain.
  return SUCCEEDED(rule->put_Name(name.get())) && SUCCEEDED(rule->put_Description(name.get())) &&
         SUCCEEDED(rule->put_ApplicationName(application.get())) &&
         SUCCEEDED(rule->put_Direction(NET_FW_RULE_DIR_IN)) &&
         SUCCEEDED(rule->put_Action(NET_FW_ACTION_ALLOW)) && SUCCEEDED(rule->put_Protocol(protocol)) &&
         SUCCEEDED(rule->put_Profiles(NET_FW_PROFILE2_PRIVATE | NET_FW_PROFILE2_PUBLIC)) &&
         SUCCEEDED(rule->put_Enabled(VARIANT_TRUE)) && SUCCEEDED(rule->put_EdgeTraversal(VARIANT_TRUE));
}

// A rule matches when its name equals kFirewallRuleName, its application equals path exactly, and
// its profiles include private. Protocol, direction and action are not compared, so one such rule
// of either protocol counts as found.
bool IsMatchingRule(INetFwRule* rule, const wchar_t* path) {
  ScopedBstr name;
  ScopedBstr application;
  if (FAILED(rule->get_Name(name.out())) || FAILED(rule->get_ApplicationName(application.out()))) {
    return false;
  }
  long profiles = 0;
  if (FAILED(rule->get_Profiles(&profiles))) return false;
  return name.Equals(kFirewallRuleName) && application.Equals(path) &&
         (profiles & NET_FW_PROFILE2_PRIVATE) != 0;
}

}  // namespace

HRESULT FirewallComFactory::CreatePolicy2(INetFwPolicy2** policy) {
  return CoCreateInstance(kClsidNetFwPolicy2, nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwPolicy2),
                          reinterpret_cast<void**>(policy));
}

HRESULT FirewallComFactory::CreateRule(INetFwRule** rule) {
  return CoCreateInstance(kClsidNetFwRule, nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwRule),
                          reinterpret_cast<void**>(rule));
}

HRESULT FirewallComFactory::CreateManager(INetFwMgr** manager) {
  return CreateByProgId(L"HNetCfg.FwMgr", manager);
}

HRESULT FirewallComFactory::CreateAuthorizedApplication(INetFwAuthorizedApplication** application) {
  return CreateByProgId(L"HNetCfg.FwAuthorizedApplication", application);
}

FirewallComFactory& SystemFirewallCom() {
  static FirewallComFactory factory;
  return factory;
}

bool RegisterFirewallRules(const wchar_t* path, FirewallComFactory& com) {
  ComPtr<INetFwPolicy2> policy;
  // Only a missing policy object gives false. The results of the search and of both adds do not
  // change the return value.
  if (FAILED(com.CreatePolicy2(policy.out())) || !policy.get()) return false;
  // A failed enumeration also returns 0, so it too leads to adding both rules.
  if (FindFirewallRule(policy.get(), path) != 1) {
    AddFirewallRule(policy.get(), path, kFirewallProtocolTcp, com);
    AddFirewallRule(policy.get(), path, kFirewallProtocolUdp, com);
  }
  return true;
}

int FindFirewallRule(INetFwPolicy2* policy, const wchar_t* path) {
  ComPtr<INetFwRules> rules;
  ComPtr<IUnknown> enumerator;
  ComPtr<IEnumVARIANT> variants;
  // The rules are walked through the collection's IEnumVARIANT. If any step of getting it fails,
  // the result is 0, the same as finding no match.
  if (FAILED(policy->get_Rules(rules.out())) || !rules.get() ||
      FAILED(rules->get__NewEnum(enumerator.out())) || !enumerator.get() ||
      FAILED(enumerator->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(variants.out()))) ||
      !variants.get()) {
    return 0;
  }
  for (;;) {
    ScopedVariant item;
    ULONG fetched = 0;
    // Next returns S_FALSE after the last rule, which ends the search with 0. An error ends it the
    // same way.
    if (variants->Next(1, item.get(), &fetched) != S_OK) return 0;
    ComPtr<INetFwRule> rule;
    // The item is converted in place to VT_DISPATCH and then queried for INetFwRule. An item that
    // fails either step ends the whole search with 0; it is not skipped.
    if (FAILED(VariantChangeType(item.get(), item.get(), 0, VT_DISPATCH)) || !V_DISPATCH(item.get()) ||
        FAILED(V_DISPATCH(item.get())
                   ->QueryInterface(__uuidof(INetFwRule), reinterpret_cast<void**>(rule.out())))) {
      return 0;
    }
    if (IsMatchingRule(rule.get(), path)) return 1;
  }
}

bool AddFirewallRule(INetFwPolicy2* policy, const wchar_t* path, long protocol, FirewallComFactory& com) {
  ComPtr<INetFwRules> rules;
  ComPtr<INetFwRule> rule;
  if (FAILED(policy->get_Rules(rules.out())) || !rules.get() || FAILED(com.CreateRule(rule.out())) ||
      !rule.get()) {
    return false;
  }
  if (!SetRuleProperties(rule.get(), path, protocol)) return false;
  return SUCCEEDED(rules->Add(rule.get()));
}

// The pre-Vista path: the executable is added to the authorized applications of the current
// profile only.
bool AddFirewallAuthorizedApplication(const wchar_t* path, FirewallComFactory& com) {
  ComPtr<INetFwMgr> manager;
  ComPtr<INetFwAuthorizedApplication> application;
  if (FAILED(com.CreateManager(manager.out())) || !manager.get() ||
      FAILED(com.CreateAuthorizedApplication(application.out())) || !application.get()) {
    return false;
  }
  ComPtr<INetFwPolicy> policy;
  ComPtr<INetFwProfile> profile;
  ComPtr<INetFwAuthorizedApplications> applications;
  if (FAILED(manager->get_LocalPolicy(policy.out())) || !policy.get() ||
      FAILED(policy->get_CurrentProfile(profile.out())) || !profile.get() ||
      FAILED(profile->get_AuthorizedApplications(applications.out())) || !applications.get()) {
    return false;
  }
  const ScopedBstr image(path);
  const ScopedBstr name(kFirewallRuleName);
  // The results of these two puts are not checked. Only the result of Add decides what is
  // returned.
  application->put_ProcessImageFileName(image.get());
  application->put_Name(name.get());
  return SUCCEEDED(applications->Add(application.get()));
}

std::wstring FirewallRulePath(const wchar_t* exePath) {
  std::wstring path;
  const wchar_t* c = exePath;
  // A network path's leading pair is part of the path, not a doubled separator.
  if (c[0] == L'\\' && c[1] == L'\\' && c[2] != L'\\') {
    path = L"\\\\";
    c += 2;
  }
  for (; *c; ++c) {
    // Each backslash that is followed by another is skipped, so any run collapses to its last one.
    // For example, "C:\\Games\\\Foo.EXE" becomes "c:\games\foo.exe".
    if (*c == L'\\' && c[1] == L'\\') continue;
    // Only ASCII A to Z are lowered. Every other character is copied as it is.
    path += (*c >= L'A' && *c <= L'Z') ? static_cast<wchar_t>(*c - L'A' + L'a') : *c;
  }
  return path;
}

void RegisterWithFirewall(const wchar_t* exePath, int windowsVersionClass, FirewallComFactory& com) {
  // Only class 2 uses the normalized rule path. The authorized application receives exePath
  // unchanged.
  if (windowsVersionClass == 2) {
    RegisterFirewallRules(FirewallRulePath(exePath).c_str(), com);
  } else {
    AddFirewallAuthorizedApplication(exePath, com);
  }
}
