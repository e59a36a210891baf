#pragma once
// Opens a device's service: the device through the device access, the service through the factory the
// registry holds for the service type.
#include <string>
#include <vector>

#include "faxservice/servicemodellib/ServiceModelBase.h"

namespace ZuDeviceModel {

// The device manager's open and close as the service-model factory uses them.
class IDeviceAccess {
 public:
  virtual HRESULT OpenDevice(const std::u16string& wsDeviceID, DWORD dwConnectionType,
                             ZuDeviceManager::IDevice** ppDevice, ZuUtils::IProgress* pProgress, bool bOpen) = 0;
  virtual void CloseDevice(ZuDeviceManager::IDevice* pDevice) = 0;

 protected:
  virtual ~IDeviceAccess() = default;
};

// The process's device access; null until the device manager library provides one (or a test installs its
// double). Without one no device opens.
void SetDeviceAccess(IDeviceAccess* pAccess);
IDeviceAccess* GetDeviceAccess();

class IServiceModelFactory : public virtual IDisposable {
 public:
  virtual HRESULT CreateServiceAccess(DWORD dwServiceType, ZuDeviceManager::IDevice* pDevice,
                                      ZuUtils::IProgress* pProgress, IServiceModelBase** ppService,
                                      std::vector<DWORD> options) = 0;
  virtual HRESULT CreateServiceAccess(DWORD dwServiceType, const char16_t* pszDeviceID, DWORD dwConnectionType,
                                      ZuUtils::IProgress* pProgress, IServiceModelBase** ppService, bool bSecure,
                                      bool bOpen) = 0;
  virtual HRESULT DestroyServiceAccess(IServiceModelBase* pService) = 0;
};

class CServiceModelFactory : public IDisposableImpl, public IServiceModelFactory {
 public:
  CServiceModelFactory() = default;
  ~CServiceModelFactory() override = default;

  HRESULT CreateServiceAccess(DWORD dwServiceType, ZuDeviceManager::IDevice* pDevice,
                              ZuUtils::IProgress* pProgress, IServiceModelBase** ppService,
                              std::vector<DWORD> options) override;
  HRESULT CreateServiceAccess(DWORD dwServiceType, const char16_t* pszDeviceID, DWORD dwConnectionType,
                              ZuUtils::IProgress* pProgress, IServiceModelBase** ppService, bool bSecure,
                              bool bOpen) override;
  HRESULT DestroyServiceAccess(IServiceModelBase* pService) override;
};

}  // namespace ZuDeviceModel
