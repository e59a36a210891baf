#pragma once
// The network searches of the device manager: by identifier and by address into one target device. Until the
// discovery component is reached, a stand-in answers from the reported devices of DiscoveryTesting.h.
#include "devicemanager/devicemanagerlib/Device.h"

namespace ZuDiscovery {
class IDiscoveredDevice;
}

namespace ZuDeviceManager {

class CNetworkDevice;

class CDeviceDiscovery {
 public:
  // The callback may be null; it is not owned.
  explicit CDeviceDiscovery(IDeviceDiscoveryCallback* pCallback) : m_pCallback(pCallback) {}
  virtual ~CDeviceDiscovery() = default;

  // "uuid:" goes in front of an identifier that begins with neither "urn:" nor "uuid:".
  virtual HRESULT SearchById(const WCHAR* pszIdentifier, CNetworkDevice* pTarget);
  virtual HRESULT SearchByAddress(const WCHAR* pszAddress, CNetworkDevice* pTarget);

  // What the discovery component reports during a search.
  virtual void Add(ZuDiscovery::IDiscoveredDevice* pDevice);
  virtual void SearchComplete();

 private:
  HRESULT Search(bool bById, const std::u16string& wsText, CNetworkDevice* pTarget);

  IDeviceDiscoveryCallback* m_pCallback;
  CNetworkDevice* m_pTarget = nullptr;
  HRESULT m_hrSearch = 0;
};

}  // namespace ZuDeviceManager
