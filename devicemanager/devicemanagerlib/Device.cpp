/*
 * Holds the upkeep shared by concrete devices and functions: clearing texts and flags, and freeing
 * the function objects that a device owns through its table.
 */
#include "devicemanager/devicemanagerlib/Device.h"

#include "devicemanager/devicemanagerlib/DeviceFunction.h"

namespace ZuDeviceManager {

// During destruction the virtual call reaches this class's own version, not an override.
CDevice::~CDevice() {
  ReleaseFunctions();
}

void CDevice::Clear() {
  m_wsModelName.clear();
  m_wsSerialNumber.clear();
  m_wsContainerID.clear();
  m_bNeedsUpdate = false;
  ReleaseFunctions();
}

void CDevice::ReleaseFunctions() {
  for (IDeviceFunction*& pFunction : m_pFunctions) {
    delete pFunction;
    // Emptying the slot lets Clear and the destructor both run without a double delete.
    pFunction = nullptr;
  }
}

bool CDevice::HasAnyFunctionInternal() const {
  for (DWORD dwType = 1; dwType <= 11; ++dwType)
    if (m_pFunctions[dwType] != nullptr) return true;
  return false;
}

void CDeviceFunction::Init(const WCHAR* pszFriendlyName, const WCHAR* pszDriverName, const WCHAR* pszAddress) {
  m_wsFriendlyName = pszFriendlyName ? pszFriendlyName : u"";
  m_wsDriverName = pszDriverName ? pszDriverName : u"";
  m_wsAddress = pszAddress ? pszAddress : u"";
}

void CDeviceFunction::Reset() {
  m_wsFriendlyName.clear();
  m_wsDriverName.clear();
  m_wsAddress.clear();
}

}  // namespace ZuDeviceManager
