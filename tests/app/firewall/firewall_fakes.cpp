/*
 * Firewall COM objects that answer from fields a test sets. FakeFirewallCom builds FakePolicy2,
 * FakeManager and FakeApplication up front, and each holds its child objects until its destructor
 * releases them. Every hand-out adds a reference the caller must release. Setters store the value
 * and append the property's name to `puts`, so a test can check which properties were set and in
 * what order. Failure flags make chosen calls return an error HRESULT instead.
 */
#include "firewall_fakes.h"

int g_liveFakeObjects = 0;

namespace {

HRESULT CopyOut(const std::wstring& text, bool readable, BSTR* out) {
  // An unreadable property gives E_ACCESSDENIED and leaves *out unwritten; otherwise the caller
  // gets a new BSTR to free.
  if (!readable) return E_ACCESSDENIED;
  *out = SysAllocString(text.c_str());
  return S_OK;
}

template <typename T, typename I>
HRESULT HandOut(T* object, I** out) {
  // The giver keeps its own reference, and the added one belongs to the caller.
  object->AddRef();
  *out = object;
  return S_OK;
}

// Yields the rules' items as VT_DISPATCH variants.
class FakeEnum : public FakeUnknown<IEnumVARIANT> {
 public:
  // Each non-null item gains a reference here that the destructor drops; null items are allowed.
  explicit FakeEnum(const std::vector<IDispatch*>& items) : m_items(items) {
    for (IDispatch* item : m_items) {
      if (item) item->AddRef();
    }
  }
  ~FakeEnum() override {
    for (IDispatch* item : m_items) {
      if (item) item->Release();
    }
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    // Fetching more than one item per call is refused.
    if (count != 1) return E_INVALIDARG;
    if (m_next >= m_items.size()) {
      if (fetched) *fetched = 0;
      // Past the end it returns S_FALSE and fetches nothing.
      return S_FALSE;
    }
    IDispatch* item = m_items[m_next++];
    if (item) {
      V_VT(out) = VT_DISPATCH;
      V_DISPATCH(out) = item;
      // The caller owns this reference through the VARIANT.
      item->AddRef();
    } else {
      V_VT(out) = VT_I4;  // not convertible to an object
      V_I4(out) = 7;
    }
    if (fetched) *fetched = 1;
    return S_OK;
  }
  // Skip, Reset and Clone are not implemented, so an enumerator can only be walked forward once.
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

 private:
  std::vector<IDispatch*> m_items;
  size_t m_next = 0;
};

}  // namespace

HRESULT FakeRule::get_Name(BSTR* out) { return CopyOut(name, nameReadable, out); }
HRESULT FakeRule::get_ApplicationName(BSTR* out) { return CopyOut(application, applicationReadable, out); }
HRESULT FakeRule::get_Profiles(LONG* out) {
  *out = profiles;
  return S_OK;
}

HRESULT FakeRule::Put(const char* property) {
  // Setting Name, then Action gives "Name,Action". The value is stored even when the put fails.
  puts += std::string(puts.empty() ? "" : ",") + property;
  // Only the property whose name equals failingPut fails.
  return failingPut == property ? E_FAIL : S_OK;
}

HRESULT FakeRule::put_Name(BSTR value) {
  name = value;
  return Put("Name");
}
HRESULT FakeRule::put_Description(BSTR value) {
  description = value;
  return Put("Description");
}
HRESULT FakeRule::put_ApplicationName(BSTR value) {
  application = value;
  return Put("ApplicationName");
}
HRESULT FakeRule::put_Direction(NET_FW_RULE_DIRECTION value) {
  direction = value;
  return Put("Direction");
}
HRESULT FakeRule::put_Action(NET_FW_ACTION value) {
  action = value;
  return Put("Action");
}
HRESULT FakeRule::put_Protocol(LONG value) {
  protocol = value;
  return Put("Protocol");
}
HRESULT FakeRule::put_Profiles(LONG value) {
  profiles = value;
  return Put("Profiles");
}
HRESULT FakeRule::put_Enabled(VARIANT_BOOL value) {
  enabled = value;
  return Put("Enabled");
}
HRESULT FakeRule::put_EdgeTraversal(VARIANT_BOOL value) {
  edgeTraversal = value;
  return Put("EdgeTraversal");
}

FakeRules::~FakeRules() {
  for (IDispatch* item : items) {
    if (item) item->Release();
  }
  for (FakeRule* rule : added) rule->Release();
}

HRESULT FakeRules::get__NewEnum(IUnknown** out) {
  // Each call builds a new enumerator that starts at the first item.
  if (enumFails) return E_FAIL;
  *out = new FakeEnum(items);
  return S_OK;
}

HRESULT FakeRules::Add(INetFwRule* rule) {
  // A failing addResult refuses the rule without keeping it.
  if (FAILED(addResult)) return addResult;
  rule->AddRef();
  // The cast requires every added rule to be a FakeRule; the kept reference is dropped in
  // ~FakeRules.
  added.push_back(static_cast<FakeRule*>(rule));
  return S_OK;
}

FakePolicy2::FakePolicy2() : rules(new FakeRules) {}
FakePolicy2::~FakePolicy2() { rules->Release(); }
HRESULT FakePolicy2::get_Rules(INetFwRules** out) { return rulesFail ? E_ACCESSDENIED : HandOut(rules, out); }

HRESULT FakeApplication::put_ProcessImageFileName(BSTR value) {
  image = value;
  // Names end with ";": setting the image, then the name gives "ProcessImageFileName;Name;".
  puts += "ProcessImageFileName;";
  // putsFail fails both setters, but the value is still stored.
  return putsFail ? E_FAIL : S_OK;
}
HRESULT FakeApplication::put_Name(BSTR value) {
  name = value;
  puts += "Name;";
  return putsFail ? E_FAIL : S_OK;
}

FakeApplications::~FakeApplications() {
  for (INetFwAuthorizedApplication* application : added) application->Release();
}
HRESULT FakeApplications::Add(INetFwAuthorizedApplication* application) {
  if (FAILED(addResult)) return addResult;
  application->AddRef();
  added.push_back(application);
  return S_OK;
}

FakeProfile::FakeProfile() : applications(new FakeApplications) {}
FakeProfile::~FakeProfile() { applications->Release(); }
HRESULT FakeProfile::get_AuthorizedApplications(INetFwAuthorizedApplications** out) {
  return HandOut(applications, out);
}

FakeLocalPolicy::FakeLocalPolicy() : profile(new FakeProfile) {}
FakeLocalPolicy::~FakeLocalPolicy() { profile->Release(); }
HRESULT FakeLocalPolicy::get_CurrentProfile(INetFwProfile** out) {
  return profileFails ? E_FAIL : HandOut(profile, out);
}

FakeManager::FakeManager() : policy(new FakeLocalPolicy) {}
FakeManager::~FakeManager() { policy->Release(); }
HRESULT FakeManager::get_LocalPolicy(INetFwPolicy** out) { return HandOut(policy, out); }

FakeFirewallCom::FakeFirewallCom()
    : policy2(new FakePolicy2), manager(new FakeManager), application(new FakeApplication) {}

FakeFirewallCom::~FakeFirewallCom() {
  policy2->Release();
  manager->Release();
  application->Release();
  for (FakeRule* rule : createdRules) rule->Release();
}

HRESULT FakeFirewallCom::CreatePolicy2(INetFwPolicy2** out) {
  // Each creator's flag gives REGDB_E_CLASSNOTREG, the error for a class that is not registered.
  return policy2Fails ? REGDB_E_CLASSNOTREG : HandOut(policy2, out);
}

HRESULT FakeFirewallCom::CreateRule(INetFwRule** out) {
  if (ruleFails) return REGDB_E_CLASSNOTREG;
  FakeRule* rule = new FakeRule(nullptr, nullptr, 0);
  // The new rule copies failingRulePut, so a test can make one property of a created rule fail.
  rule->failingPut = failingRulePut;
  // The rule is kept in createdRules, and that reference is released in ~FakeFirewallCom, apart
  // from the one handed to the caller.
  createdRules.push_back(rule);
  return HandOut(rule, out);
}

HRESULT FakeFirewallCom::CreateManager(INetFwMgr** out) {
  return managerFails ? REGDB_E_CLASSNOTREG : HandOut(manager, out);
}

HRESULT FakeFirewallCom::CreateAuthorizedApplication(INetFwAuthorizedApplication** out) {
  return applicationFails ? REGDB_E_CLASSNOTREG : HandOut(application, out);
}
