/*
 * Answers the general device queries from the state kept in CDevice, so that a concrete device
 * need only add what is special to its connection. The template argument settles at compile time
 * which of the typed getters succeeds. Functions are looked up in the m_pFunctions table by their
 * type number, and HasFunction guards each such lookup made here.
 */
#pragma once
// The common IDevice operations over CDevice, for a concrete device behind INetworkDevice or IUSBDevice.
#include <type_traits>

#include "devicemanager/devicemanagerlib/Device.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"

namespace ZuDeviceManager {

template <class TInterface>
class CDeviceT : public CDevice, public TInterface {
 public:
  // The functions are released here, while the CDevice part that holds their table still exists.
  ~CDeviceT() override {
    m_wsModelName.clear();
    m_wsSerialNumber.clear();
    m_wsContainerID.clear();
    m_bNeedsUpdate = false;
    ReleaseFunctions();
  }

  // Valid types are 1 to 11. The range is tested before the table is read, so 0 or 12 gives false
  // without touching m_pFunctions.
  bool HasFunction(DWORD dwType) override { return dwType >= 1 && dwType <= 11 && m_pFunctions[dwType] != nullptr; }
  bool HasAnyFunction(const std::vector<DWORD>& types) override {
    for (DWORD dwType : types)
      if (HasFunction(dwType)) return true;
    return false;
  }
  bool NeedsUpdate() override { return m_bNeedsUpdate; }
  bool NeedsDriver() override { return m_bDriverMissing; }
  const std::u16string& GetModelName() override { return m_wsModelName; }
  const std::u16string& GetSerialNumber() override { return m_wsSerialNumber; }
  const std::u16string& GetContainerID() override { return m_wsContainerID; }
  HRESULT GetBluetoothDevice(IBluetoothDevice** ppDevice) override {
    return ppDevice == nullptr ? ZU_E_DM_INVALID_ARG : ZU_E_DM_NO_INTERFACE;
  }
  HRESULT GetNetworkDevice(INetworkDevice** ppDevice) override {
    if (ppDevice == nullptr) return ZU_E_DM_INVALID_ARG;
    // For another interface the branch is discarded at compile time; the assignment from this
    // would not compile there. The out pointer then stays unwritten.
    if constexpr (std::is_base_of_v<INetworkDevice, TInterface>) {
      *ppDevice = this;
      return S_OK;
    }
    return ZU_E_DM_NO_INTERFACE;
  }
  HRESULT GetUSBDevice(IUSBDevice** ppDevice) override {
    if (ppDevice == nullptr) return ZU_E_DM_INVALID_ARG;
    if constexpr (std::is_base_of_v<IUSBDevice, TInterface>) {
      *ppDevice = this;
      return S_OK;
    }
    return ZU_E_DM_NO_INTERFACE;
  }
  // Hands out the pointer held in the table without adding a reference, and the table keeps its
  // entry. When the type is absent, HasAnyFunctionInternal decides between the two error codes.
  HRESULT GetFunction(DWORD dwType, IDeviceFunction** ppFunction) override {
    if (ppFunction == nullptr) return ZU_E_DM_INVALID_ARG;
    if (HasFunction(dwType)) {
      *ppFunction = m_pFunctions[dwType];
      return S_OK;
    }
    return HasAnyFunctionInternal() ? ZU_E_DM_FUNCTION_MISSING : ZU_E_DM_NO_FUNCTION;
  }
  bool GetSecure() override { return m_bSecure; }
  void SetSecure(bool bSecure) override { m_bSecure = bSecure; }
};

}  // namespace ZuDeviceManager
