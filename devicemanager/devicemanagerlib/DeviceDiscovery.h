#pragma once
// The discovery client: one search from loading the discovery component to unloading it (CDiscoveryClient), and
// the three searches of the device manager (CDeviceDiscovery), which decide which reported devices count, put
// them into a target device or collections and tell the caller's callback.
#include "devicemanager/devicemanagerlib/Device.h"
#include "devicemanager/discoverylibproxy/DiscoveryLib.h"

namespace ZuDeviceManager {

class CNetworkDevice;
class CNetworkDevices;

// A discovery result value as a device-manager code.
HRESULT MapDiscoveryResult(DWORD dwResult);

class CDiscoveryClient : public ZuDiscovery::IDiscoveryClient {
 public:
  class CSearchFunction {
   public:
    virtual HRESULT operator()(ZuDiscovery::IDiscoveryServer* pServer) = 0;

   protected:
    ~CSearchFunction() = default;
  };

  virtual ~CDiscoveryClient() = default;
  // Init, create a server, register, search, unregister, destroy, term; the search's result or the first
  // failure of the component, mapped.
  HRESULT SearchForDevices(CSearchFunction& search);
};

class CDeviceDiscovery : public CDiscoveryClient {
 public:
  // The callback may be null; it is not owned.
  explicit CDeviceDiscovery(IDeviceDiscoveryCallback* pCallback) : m_pCallback(pCallback) {}

  void Add(ZuDiscovery::IDiscoveredDevice* pDevice) override;
  void Remove(ZuDiscovery::IDiscoveredDevice* pDevice) override;
  void SearchComplete() override;
  void SearchFailed(DWORD dwResult) override;
  bool SearchProgress(BYTE bPercent) override;
  ~CDeviceDiscovery() override = default;

  // "uuid:" goes in front of an identifier that begins with neither "urn:" nor "uuid:".
  virtual HRESULT SearchById(const WCHAR* pszIdentifier, CNetworkDevice* pTarget);
  virtual HRESULT SearchByAddress(const WCHAR* pszAddress, CNetworkDevice* pTarget);
  // A null type searches for every device. The found collection keeps devices of supported models only; the all
  // collection (may be null) every device reported.
  virtual HRESULT SearchByType(const WCHAR* pszType, CNetworkDevices* pFound, CNetworkDevices* pAll);

  class CSearchById;
  class CSearchByAddress;
  class CSearchByType;

 private:
  void Reset(CNetworkDevice* pTarget, CNetworkDevices* pFound, CNetworkDevices* pAll);
  void TellOutcome();

  IDeviceDiscoveryCallback* m_pCallback;
  CNetworkDevice* m_pTargetDevice = nullptr;
  CNetworkDevices* m_pFoundDevices = nullptr;
  CNetworkDevices* m_pAllDevices = nullptr;
  HRESULT m_hrSearch = 0;
};

}  // namespace ZuDeviceManager
