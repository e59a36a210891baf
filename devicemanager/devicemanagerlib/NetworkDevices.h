#pragma once
// The network devices known from the per-device files (and those a search adds), and the joined list of every
// installed USB and network device.
#include <vector>

#include "devicemanager/devicemanagerlib/Devices.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "devicemanager/devicemanagerlib/USBDevice.h"

namespace ZuDiscovery {
class IDiscoveredDevice;
}

namespace ZuDeviceManager {

// Kinds of CAllDevices::GetInstalledDevices; kKindsReserved passes the argument check and selects nothing.
constexpr DWORD kKindsUSB = 1;
constexpr DWORD kKindsNetwork = 2;
constexpr DWORD kKindsReserved = 4;
constexpr DWORD kKindsAll = kKindsUSB | kKindsNetwork | kKindsReserved;

class CNetworkDevices : public CDevicesT<CNetworkDevice> {
 public:
  // Rebuilds the collection from the per-device files; a file that cannot be read is skipped.
  HRESULT GetInstalledDevices(ZuUtils::IProgress* pProgress) override;
  // Adds a reported device, or refreshes the held device of the same identifier. A device of an unsupported model
  // is held (and ZU_E_DM_MODEL_NOT_SUPPORTED answered when it is new) unless bRejectUnsupported.
  virtual HRESULT AddDevice(ZuDiscovery::IDiscoveredDevice* pDevice, CNetworkDevice** ppDevice,
                            ZuUtils::IProgress* pProgress, bool bRejectUnsupported);
  // The first held device of that GUID (ASCII case ignored), borrowed.
  virtual HRESULT FindDevice(const WCHAR* pszGUID, CNetworkDevice** ppDevice);

 protected:
  // Joins the devices of WSD print queues; its outcome changes nothing for the caller.
  virtual void GetAllWSDInstalledDevices();
};

// Borrows its entries from its two collections: USB devices first, then network devices.
class CAllDevices : public CDevices {
 public:
  CAllDevices() = default;
  CAllDevices(const CAllDevices&) = delete;
  CAllDevices& operator=(const CAllDevices&) = delete;
  ~CAllDevices() override;

  DWORD GetCount() override { return static_cast<DWORD>(m_Devices.size()); }
  IDevice* GetDevice(DWORD dwIndex) override;
  HRESULT GetInstalledDevices(ZuUtils::IProgress* pProgress) override;
  void Clear() override;
  HRESULT DetachDevice(DWORD dwIndex, IDevice** ppDevice) override;
  virtual HRESULT GetInstalledDevices(DWORD dwKinds, ZuUtils::IProgress* pProgress);

 private:
  CUSBDevices m_USBDevices;
  CNetworkDevices m_NetworkDevices;
  std::vector<IDevice*> m_Devices;
};

}  // namespace ZuDeviceManager
