#pragma once
// Opens a device's service: the device through the device manager this factory opens for its own use, the
// service through the factory the registry holds for the service type. The factory must outlive the services it
// creates: its end closes the device manager and with it the devices still open.
#include <string>
#include <vector>

#include "faxservice/servicemodellib/ServiceModelBase.h"

namespace ZuDeviceManager {
class IDeviceManager;
}
namespace ZuUtils {
class CProgressAggregator;
}

namespace ZuDeviceModel {

// A test's stand-in for the device manager's open and close by identifier. While one is installed the factory
// opens no device manager and opens devices by identifier through it.
class IDeviceAccess {
 public:
  virtual HRESULT OpenDevice(const std::u16string& wsDeviceID, DWORD dwConnectionType,
                             ZuDeviceManager::IDevice** ppDevice, ZuUtils::IProgress* pProgress, bool bOpen) = 0;
  virtual void CloseDevice(ZuDeviceManager::IDevice* pDevice) = 0;

 protected:
  virtual ~IDeviceAccess() = default;
};

void SetDeviceAccess(IDeviceAccess* pAccess);
IDeviceAccess* GetDeviceAccess();

class IServiceModelFactory : public virtual IDisposable {
 public:
  virtual HRESULT CreateServiceAccess(DWORD dwServiceType, ZuDeviceManager::IDevice* pDevice,
                                      ZuUtils::IProgress* pProgress, IServiceModelBase** ppService,
                                      std::vector<DWORD> options) = 0;
  // The installed device whose function of the type has the friendly name.
  virtual HRESULT CreateServiceAccess(DWORD dwServiceType, DWORD dwFunctionType, const char16_t* pszFriendlyName,
                                      ZuUtils::IProgress* pProgress, IServiceModelBase** ppService,
                                      bool bSecure) = 0;
  // The device with the identifier and connection type (1 USB, 2 network).
  virtual HRESULT CreateServiceAccess(DWORD dwServiceType, const char16_t* pszDeviceID, DWORD dwConnectionType,
                                      ZuUtils::IProgress* pProgress, IServiceModelBase** ppService, bool bSecure,
                                      bool bOpen) = 0;
  virtual HRESULT DestroyServiceAccess(IServiceModelBase* pService) = 0;
};

class CServiceModelFactory : public IDisposableImpl, public IServiceModelFactory {
 public:
  CServiceModelFactory() = default;
  ~CServiceModelFactory() override;
  const char* GetTypeName() const override { return "CServiceModelFactory"; }

  HRESULT CreateServiceAccess(DWORD dwServiceType, ZuDeviceManager::IDevice* pDevice,
                              ZuUtils::IProgress* pProgress, IServiceModelBase** ppService,
                              std::vector<DWORD> options) override;
  HRESULT CreateServiceAccess(DWORD dwServiceType, DWORD dwFunctionType, const char16_t* pszFriendlyName,
                              ZuUtils::IProgress* pProgress, IServiceModelBase** ppService, bool bSecure) override;
  HRESULT CreateServiceAccess(DWORD dwServiceType, const char16_t* pszDeviceID, DWORD dwConnectionType,
                              ZuUtils::IProgress* pProgress, IServiceModelBase** ppService, bool bSecure,
                              bool bOpen) override;
  HRESULT DestroyServiceAccess(IServiceModelBase* pService) override;

  // For tests: the manager opened so far (null before the first named open).
  ZuDeviceManager::IDeviceManager* GetDeviceManager() const { return m_pDeviceManager; }

 private:
  HRESULT AccessDeviceManager(ZuDeviceManager::IDeviceManager** ppManager);
  void ReleaseDeviceManager();
  // Operations 2 and 3 once the device is open: the service for it; the device is closed again on failure.
  HRESULT CreateForOpenedDevice(DWORD dwServiceType, ZuDeviceManager::IDevice* pDevice,
                                ZuUtils::CProgressAggregator& progress,
                                IServiceModelBase** ppService, bool bSecure);
  void CloseOpenedDevice(ZuDeviceManager::IDevice* pDevice);

  bool m_bDeviceManagerLibInitialized = false;
  ZuDeviceManager::IDeviceManager* m_pDeviceManager = nullptr;
};

}  // namespace ZuDeviceModel
