#pragma once
// The operations every service of the device model offers, and the factory a service type is registered with.
#include <string>
#include <vector>

#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuUtils {
class IProgress;
}
namespace ZuDeviceManager {
class IDevice;
}
namespace ZuIOStack {
class IHTTPClient;
}

namespace ZuDeviceModel {

class IServiceModelBase : public virtual IDisposable {
 public:
  // Builds the device stack and registers the device's resources; the device stays owned by the device manager.
  virtual HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, ZuUtils::IProgress* pProgress,
                             std::vector<DWORD> options) = 0;
  virtual HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD dwTimeoutMs) = 0;
  virtual HRESULT CloseSession() = 0;
  // Borrowed: the caller does not release them.
  virtual HRESULT GetDevice(ZuDeviceManager::IDevice** ppDevice) = 0;
  virtual HRESULT GetHTTPClient(ZuIOStack::IHTTPClient** ppClient) = 0;
  virtual HRESULT GetFriendlyName(std::u16string& wsName) = 0;
  virtual HRESULT GetFunctionTypes(std::vector<DWORD>& types) = 0;
  virtual HRESULT PurgeXmlFileCache() = 0;
};

class IServiceFactory : public virtual IDisposable {
 public:
  // The new service carries one reference for the caller and is not initialised yet.
  virtual HRESULT CreateInstance(IServiceModelBase** ppService) = 0;
};

// Service types of the registry.
constexpr LONG kServiceTypeFax = 3;

constexpr HRESULT ZU_E_SERVICE_NO_FACTORY = ZU_HRESULT(0xE8FD);
constexpr HRESULT ZU_E_SERVICE_NO_BASE = ZU_HRESULT(0xE8FB);
constexpr HRESULT ZU_E_SERVICE_DEVICE_NOT_OPENED = ZU_HRESULT(0xE8FA);
constexpr HRESULT ZU_E_SERVICE_NOT_INITIALIZED = ZU_HRESULT(0xE8F9);
constexpr HRESULT ZU_E_SERVICE_NOT_INSTALLED = ZU_HRESULT(0xE8F8);
constexpr HRESULT ZU_E_SERVICE_NO_FUNCTION = ZU_HRESULT(0xE8FC);
constexpr HRESULT ZU_E_SERVICE_STOPPED = ZU_HRESULT(0xFFFE);

}  // namespace ZuDeviceModel
