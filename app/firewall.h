// Lets the program's executable through the Windows Firewall at start-up:
// inbound allow rules through INetFwPolicy2 on Vista and 7, an authorized
// application of the current profile through "HNetCfg.FwMgr" elsewhere.
// Best effort and silent: every COM failure just gives false (or 0).
// UI thread, between the entry point's CoInitialize and CoUninitialize.
#pragma once

#include <windows.h>
#include <netfw.h>

#include <string>

// Creates the firewall's COM objects; tests hand in fakes.
class FirewallComFactory {
 public:
  virtual ~FirewallComFactory() = default;
  virtual HRESULT CreatePolicy2(INetFwPolicy2** policy);
  virtual HRESULT CreateRule(INetFwRule** rule);
  virtual HRESULT CreateManager(INetFwMgr** manager);
  virtual HRESULT CreateAuthorizedApplication(INetFwAuthorizedApplication** application);
};

FirewallComFactory& SystemFirewallCom();

constexpr const wchar_t kFirewallRuleName[] = L"Quillrun";
constexpr long kFirewallProtocolTcp = 6;
constexpr long kFirewallProtocolUdp = 17;

// Adds the TCP and UDP rules unless a matching rule exists; false only when
// the policy object cannot be created.
bool RegisterFirewallRules(const wchar_t* path, FirewallComFactory& com = SystemFirewallCom());
// 1 when a rule named "Quillrun" for exactly this path covers the private profile.
int FindFirewallRule(INetFwPolicy2* policy, const wchar_t* path);
bool AddFirewallRule(INetFwPolicy2* policy, const wchar_t* path, long protocol,
                     FirewallComFactory& com = SystemFirewallCom());
bool AddFirewallAuthorizedApplication(const wchar_t* path, FirewallComFactory& com = SystemFirewallCom());

// The entry point's part: the rule path is the executable's path lower-cased
// (A to Z) with every doubled backslash reduced to one (a network path's
// leading pair stays); class 2 (Vista, 7) takes the rule path, every other
// class the authorized application.
std::wstring FirewallRulePath(const wchar_t* exePath);
void RegisterWithFirewall(const wchar_t* exePath, int windowsVersionClass,
                          FirewallComFactory& com = SystemFirewallCom());
