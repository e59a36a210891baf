#pragma once
// A device of the product attached by USB: identity and functions read from the Plug and Play tree at every
// refresh; and the collection of all of them.
#include <string>
#include <vector>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "devicemanager/devicemanagerlib/DeviceT.h"
#include "devicemanager/devicemanagerlib/Devices.h"

namespace ZuDeviceManager {

class CUSBDevice : public CDeviceT<IUSBDevice> {
 public:
  CUSBDevice() = default;
  ~CUSBDevice() override = default;

  // CDevice
  HRESULT Init(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress, bool bOnlineOnly) override;
  virtual HRESULT Init(CDevNode node, ZuUtils::IProgress* pProgress);

  // IDevice
  bool IsInstalled() override { return m_DevNode.IsValid(); }
  bool IsOnline() override { return m_DevNode.IsOnline(); }
  DWORD GetConnectionType() override { return kConnectionUSB; }
  HRESULT Refresh(ZuUtils::IProgress* pProgress) override;
  HRESULT Install(ZuUtils::IProgress* pProgress) override;
  HRESULT Uninstall(ZuUtils::IProgress* pProgress, bool bFlag) override;
  bool IsWSDDevice() override { return false; }

  // IUSBDevice
  const std::u16string& GetDevNodeInstanceID() override { return m_wsDevNodeInstanceID; }
  const std::vector<std::u16string>& GetBadDevNodeInstanceIDList() override { return m_BadDevNodes; }

 protected:
  void ScanDevNode(const CDevNode& node);
  bool ScanDevNodeFlag(const CDevNode& node, DWORD dwType, const WCHAR* pszFlag);
  void CreateFunction(DWORD dwType, const std::u16string& wsFriendlyName, const std::u16string& wsDriverName,
                      const std::u16string& wsAddress);
  void CheckInstallState(const CDevNode& node);

  CDevNode m_DevNode;
  std::u16string m_wsDevNodeInstanceID;
  std::vector<std::u16string> m_BadDevNodes;
  std::u16string m_wsDriverModelName;
};

class CUSBDevices : public CDevicesT<CUSBDevice> {
 public:
  // Every USB device node of the product, present or not.
  HRESULT GetInstalledDevices(ZuUtils::IProgress* pProgress) override;
};

}  // namespace ZuDeviceManager
