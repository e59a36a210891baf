#pragma once
// Collections of devices behind IDevices: the common base and the template that owns a vector of devices.
#include <vector>

#include "devicemanager/devicemanagerlib/Device.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"

namespace ZuDeviceManager {

class CDevices : public IDevices {
 public:
  ~CDevices() override = default;
};

// Owns every device it holds: a device goes with Clear, with the collection, or when detached without a receiver.
template <class TDevice>
class CDevicesT : public CDevices {
 public:
  CDevicesT() = default;
  CDevicesT(const CDevicesT&) = delete;
  CDevicesT& operator=(const CDevicesT&) = delete;
  ~CDevicesT() override { Clear(); }

  DWORD GetCount() override { return static_cast<DWORD>(m_Devices.size()); }
  IDevice* GetDevice(DWORD dwIndex) override {
    if (dwIndex >= m_Devices.size() || m_Devices[dwIndex] == nullptr) return nullptr;
    return static_cast<IDevice*>(m_Devices[dwIndex]);
  }
  void Clear() override {
    for (TDevice* pDevice : m_Devices) delete pDevice;
    m_Devices.clear();
  }
  HRESULT DetachDevice(DWORD dwIndex, IDevice** ppDevice) override {
    if (dwIndex >= m_Devices.size()) return ZU_E_DM_INVALID_ARG;
    TDevice* pDevice = m_Devices[dwIndex];
    m_Devices.erase(m_Devices.begin() + dwIndex);
    if (ppDevice != nullptr)
      *ppDevice = pDevice ? static_cast<IDevice*>(pDevice) : nullptr;
    else
      delete pDevice;
    return S_OK;
  }

 protected:
  std::vector<TDevice*> m_Devices;
};

}  // namespace ZuDeviceManager
