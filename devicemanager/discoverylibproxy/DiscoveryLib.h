#pragma once
// The discovery library: the boundary between the discovery client and the discovery component (the discovery
// server through COM, or the fallback library "ScoutlibDyn.dll"). Both kinds of component implement
// IDiscoveryServer and call the registered IDiscoveryClient objects with these layouts.
#include "devicemanager/discoverylibproxy/DiscoveredDevice.h"
#include "platform/base/WinTypes.h"

namespace ZuDiscovery {

// Discovery result values. 2, 8, 9, 10, 11 and 13 come only from the discovery component.
constexpr DWORD kDiscoveryOK = 0;
constexpr DWORD kDiscoveryComFailed = 1;
constexpr DWORD kDiscoveryComponentError = 2;
constexpr DWORD kDiscoveryNoSearchText = 3;
constexpr DWORD kDiscoveryOutOfMemory = 4;
constexpr DWORD kDiscoveryInvalidArg = 5;
constexpr DWORD kDiscoveryAlreadyRegistered = 6;
constexpr DWORD kDiscoveryNotRegistered = 7;
constexpr DWORD kDiscoveryNoInterface = 8;
constexpr DWORD kDiscoveryNetworkError = 9;
constexpr DWORD kDiscoveryTimeout = 10;
constexpr DWORD kDiscoverySearchFailed = 11;
constexpr DWORD kDiscoveryNotAvailable = 12;
constexpr DWORD kDiscoveryComponentFault = 13;

// Called by the server during a search, on the searching thread or on one of the component's.
class IDiscoveryClient {
 public:
  virtual void Add(IDiscoveredDevice* pDevice) = 0;
  virtual void Remove(IDiscoveredDevice* pDevice) = 0;
  virtual void SearchComplete() = 0;
  virtual void SearchFailed(DWORD dwResult) = 0;
  // False asks the server to stop.
  virtual bool SearchProgress(BYTE bPercent) = 0;

 protected:
  ~IDiscoveryClient() = default;
};

class IDiscoveryServer {
 public:
  virtual ~IDiscoveryServer() = default;
  virtual DWORD RegisterClient(IDiscoveryClient* pClient) = 0;
  virtual DWORD UnregisterClient(IDiscoveryClient* pClient) = 0;
  // The second argument is always 0 here; its meaning belongs to the component.
  virtual DWORD SearchById(const WCHAR* pszIdentifier, DWORD dwReserved) = 0;
  virtual DWORD SearchByAddress(const WCHAR* pszAddress, DWORD dwReserved) = 0;
  // A null type searches for every device.
  virtual DWORD SearchByType(const WCHAR* pszType, DWORD dwReserved) = 0;
};

DWORD InitDiscoveryLib();
DWORD TermDiscoveryLib();
DWORD CreateDiscoveryServer(DWORD dwReserved, IDiscoveryServer** ppServer);
DWORD DestroyDiscoveryServer(IDiscoveryServer* pServer);

// The process-wide port-monitor mode: selects "PortMonitorDiscoveryObj" over "DiscoveryObj". Never reset.
void SetPortMonitorMode();
bool GetPortMonitorMode();

// The entries of the fallback library, by name.
using PFN_InitDiscoveryLib = DWORD (*)();
using PFN_TermDiscoveryLib = DWORD (*)();
using PFN_CreateDiscoveryServer = DWORD (*)(DWORD dwReserved, IDiscoveryServer** ppServer);
using PFN_DestroyDiscoveryServer = DWORD (*)(IDiscoveryServer* pServer);

}  // namespace ZuDiscovery
