#include "faxservice/servicemodellib/ServiceModelFactory.h"

#include <atomic>

#include "devicemanager/devicemanagerlib/Device.h"
#include "faxservice/servicemodellib/ServiceRegistry.h"
#include "foundation/utils/ProgressAggregator.h"

namespace ZuDeviceModel {
namespace {

std::atomic<IDeviceAccess*> g_pDeviceAccess{nullptr};

}  // namespace

void SetDeviceAccess(IDeviceAccess* pAccess) { g_pDeviceAccess = pAccess; }
IDeviceAccess* GetDeviceAccess() { return g_pDeviceAccess; }

HRESULT CServiceModelFactory::CreateServiceAccess(DWORD dwServiceType, ZuDeviceManager::IDevice* pDevice,
                                                  ZuUtils::IProgress* pProgress, IServiceModelBase** ppService,
                                                  std::vector<DWORD> options) {
  if (ppService == nullptr) return E_POINTER;
  *ppService = nullptr;
  IServiceFactory* pFactory = nullptr;
  HRESULT hr = CServiceRegistry::Instance().GetServiceFactory(static_cast<LONG>(dwServiceType), &pFactory);
  if (FAILED(hr)) return hr;
  hr = pFactory->CreateInstance(ppService);
  pFactory->Dispose();
  if (FAILED(hr) || *ppService == nullptr) return FAILED(hr) ? hr : E_FAIL;
  hr = (*ppService)->Initialize(pDevice, pProgress, std::move(options));
  if (FAILED(hr)) {
    DestroyServiceAccess(*ppService);
    *ppService = nullptr;
  }
  return hr;
}

HRESULT CServiceModelFactory::CreateServiceAccess(DWORD dwServiceType, const char16_t* pszDeviceID,
                                                  DWORD dwConnectionType, ZuUtils::IProgress* pProgress,
                                                  IServiceModelBase** ppService, bool bSecure, bool bOpen) {
  if (ppService == nullptr) return E_POINTER;
  *ppService = nullptr;
  IDeviceAccess* pAccess = GetDeviceAccess();
  if (pAccess == nullptr || pszDeviceID == nullptr) return ZU_E_SERVICE_DEVICE_NOT_OPENED;
  ZuUtils::CProgressAggregator progress(pProgress, 2);
  ZuDeviceManager::IDevice* pDevice = nullptr;
  if (pAccess->OpenDevice(pszDeviceID, dwConnectionType, &pDevice, &progress, bOpen) != S_OK || pDevice == nullptr)
    return ZU_E_SERVICE_DEVICE_NOT_OPENED;
  HRESULT hr = S_OK;
  if (!progress.NextStep(0)) {
    hr = ZU_E_SERVICE_STOPPED;
  } else {
    pDevice->SetSecure(bSecure);
    hr = CreateServiceAccess(dwServiceType, pDevice, &progress, ppService, {});
    if (SUCCEEDED(hr)) {
      if (!progress.NextStep(0)) {
        (*ppService)->Dispose();
        *ppService = nullptr;
        hr = ZU_E_SERVICE_STOPPED;
      }
    }
  }
  if (FAILED(hr)) pAccess->CloseDevice(pDevice);
  return hr;
}

HRESULT CServiceModelFactory::DestroyServiceAccess(IServiceModelBase* pService) {
  if (pService == nullptr) return E_FAIL;
  pService->Dispose();
  return S_OK;
}

}  // namespace ZuDeviceModel
