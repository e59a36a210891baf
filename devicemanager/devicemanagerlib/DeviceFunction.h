/*
 * Keeps what is known of one device function behind IDeviceFunction; the type comes from the
 * constructor, and Init and Reset belong to the strings.
 */
#pragma once
// One function of a device: its type, friendly name, driver name and address.
#include "devicemanager/devicemanagerlib/Device.h"

namespace ZuDeviceManager {

class CDeviceFunction : public IDeviceFunction {
 public:
  explicit CDeviceFunction(DWORD dwType) : m_dwFunctionType(dwType) {}

  DWORD GetFunctionType() override { return m_dwFunctionType; }
  // The string getters return references to the members, so a caller that outlives the device must
  // copy the text.
  const std::u16string& GetFriendlyName() override { return m_wsFriendlyName; }
  const std::u16string& GetDriverName() override { return m_wsDriverName; }
  const std::u16string& GetAddress() override { return m_wsAddress; }
  void Init(const WCHAR* pszFriendlyName, const WCHAR* pszDriverName, const WCHAR* pszAddress) override;
  void Reset() override;

 private:
  DWORD m_dwFunctionType;
  std::u16string m_wsFriendlyName;
  std::u16string m_wsDriverName;
  std::u16string m_wsAddress;
};

}  // namespace ZuDeviceManager
