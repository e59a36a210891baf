/*
 * Opens a device and puts an initialised service of the requested type on top of it. The overloads
 * that open a device get it by friendly name from the device manager, or by identifier from an
 * installed IDeviceAccess or else the manager, and then share CreateForOpenedDevice. That goes
 * through the overload for an already open device, which asks the registry for the type's factory.
 * The device manager is opened on first need and kept until the destructor. After a successful
 * call the device stays open under its service.
 */
#include "faxservice/servicemodellib/ServiceModelFactory.h"

#include <atomic>

#include "devicemanager/devicemanagerlib/Device.h"
#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "faxservice/servicemodellib/ServiceRegistry.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::ServiceModelLib);

namespace ZuDeviceModel {
namespace {

// Not owned, so the installed object has to outlive its use here. Being atomic, it can be replaced
// while another thread reads it.
std::atomic<IDeviceAccess*> g_pDeviceAccess{nullptr};

}  // namespace

void SetDeviceAccess(IDeviceAccess* pAccess) { g_pDeviceAccess = pAccess; }
IDeviceAccess* GetDeviceAccess() { return g_pDeviceAccess; }

CServiceModelFactory::~CServiceModelFactory() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CServiceModelFactory::~CServiceModelFactory");
  ReleaseDeviceManager();
}

HRESULT CServiceModelFactory::AccessDeviceManager(ZuDeviceManager::IDeviceManager** ppManager) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CServiceModelFactory::AccessDeviceManager");
  HRESULT hr = S_OK;
  // The library and the manager are tracked separately: if the manager cannot be opened, the next
  // call tries only the manager again and does not initialise the library twice.
  if (!m_bDeviceManagerLibInitialized) {
    hr = ZuDeviceManager::InitDeviceManagerLib();
    if (SUCCEEDED(hr)) m_bDeviceManagerLibInitialized = true;
  }
  if (SUCCEEDED(hr) && m_pDeviceManager == nullptr) hr = ZuDeviceManager::OpenDeviceManager(&m_pDeviceManager);
  *ppManager = m_pDeviceManager;
  // A null manager counts as a failure even after a success code, and the exact error is reduced
  // to E_FAIL.
  return zuLog.SetResult(SUCCEEDED(hr) && m_pDeviceManager != nullptr ? S_OK : E_FAIL);
}

// Undoes AccessDeviceManager in reverse order, the manager before its library. Each part is marked
// as gone, so a second call does nothing and a later access starts afresh.
void CServiceModelFactory::ReleaseDeviceManager() {
  if (m_pDeviceManager != nullptr) {
    ZuDeviceManager::CloseDeviceManager(m_pDeviceManager);
    m_pDeviceManager = nullptr;
  }
  if (m_bDeviceManagerLibInitialized) {
    ZuDeviceManager::TermDeviceManagerLib();
    m_bDeviceManagerLibInitialized = false;
  }
}

void CServiceModelFactory::CloseOpenedDevice(ZuDeviceManager::IDevice* pDevice) {
  if (IDeviceAccess* pAccess = GetDeviceAccess()) {
    pAccess->CloseDevice(pDevice);
  } else if (m_pDeviceManager != nullptr) {
    m_pDeviceManager->CloseDevice(pDevice);
  }
}

// The caller keeps the device: a failure here does not close it. Once the arguments pass,
// *ppService is null on each failure.
HRESULT CServiceModelFactory::CreateServiceAccess(DWORD dwServiceType, ZuDeviceManager::IDevice* pDevice,
                                                  ZuUtils::IProgress* pProgress, IServiceModelBase** ppService,
                                                  std::vector<DWORD> options) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceModel::CServiceModelFactory::CreateServiceAccess", u"type = %u",
                       static_cast<unsigned>(dwServiceType));
  if (pDevice == nullptr || ppService == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppService = nullptr;
  IServiceFactory* pFactory = nullptr;
  HRESULT hr = CServiceRegistry::Instance().GetServiceFactory(static_cast<LONG>(dwServiceType), &pFactory);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  hr = pFactory->CreateInstance(ppService);
  // Releases the reference the registry added for this call, whether or not an instance came out
  // of it.
  pFactory->Dispose();
  if (SUCCEEDED(hr) && *ppService != nullptr) {
    hr = (*ppService)->Initialize(pDevice, pProgress, std::move(options));
    // The caller gets only null for a service that failed to initialise, so its one reference has
    // to be released here.
    if (FAILED(hr)) {
      DestroyServiceAccess(*ppService);
      *ppService = nullptr;
    }
  }
  return zuLog.SetResult(hr);
}

// Takes over a device that is already open: every failure below ends in CloseOpenedDevice, so the
// callers need no cleanup of their own.
HRESULT CServiceModelFactory::CreateForOpenedDevice(DWORD dwServiceType, ZuDeviceManager::IDevice* pDevice,
                                                    ZuUtils::CProgressAggregator& progress,
                                                    IServiceModelBase** ppService, bool bSecure) {
  HRESULT hr = S_OK;
  // False means the caller's progress asked to stop. At this point no service exists and
  // *ppService has not been touched.
  if (!progress.NextStep(0)) {
    hr = ZU_E_SERVICE_STOPPED;
  } else {
    // Set before the service is created, because Initialize receives this same device.
    pDevice->SetSecure(bSecure);
    hr = static_cast<IServiceModelFactory*>(this)->CreateServiceAccess(dwServiceType, pDevice, &progress, ppService,
                                                                       std::vector<DWORD>());
    // A stop is still honoured after the service is complete. The service is disposed before the
    // device it was initialised with is closed.
    if (SUCCEEDED(hr) && !progress.NextStep(0)) {
      if (*ppService != nullptr) (*ppService)->Dispose();
      *ppService = nullptr;
      hr = ZU_E_SERVICE_STOPPED;
    }
  }
  if (FAILED(hr)) CloseOpenedDevice(pDevice);
  return hr;
}

HRESULT CServiceModelFactory::CreateServiceAccess(DWORD dwServiceType, DWORD dwFunctionType,
                                                  const char16_t* pszFriendlyName, ZuUtils::IProgress* pProgress,
                                                  IServiceModelBase** ppService, bool bSecure) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceModel::CServiceModelFactory::CreateServiceAccess", u"type = %u, function = %u",
                       static_cast<unsigned>(dwServiceType), static_cast<unsigned>(dwFunctionType));
  if (ppService == nullptr) return zuLog.SetResult(E_INVALIDARG);
  ZuDeviceManager::IDeviceManager* pManager = nullptr;
  if (FAILED(AccessDeviceManager(&pManager))) return zuLog.SetResult(E_FAIL);
  // Two steps, the open and the service: the first NextStep reports 50 percent and the second 100.
  ZuUtils::CProgressAggregator progress(pProgress, 2);
  ZuDeviceManager::IDevice* pDevice = nullptr;
  // Any result other than S_OK is refused, S_FALSE included, and the manager's own error code is
  // not passed on.
  if (pManager->OpenDevice(pszFriendlyName, dwFunctionType, &pDevice, &progress) != S_OK || pDevice == nullptr)
    return zuLog.SetResult(ZU_E_SERVICE_DEVICE_NOT_OPENED);
  return zuLog.SetResult(CreateForOpenedDevice(dwServiceType, pDevice, progress, ppService, bSecure));
}

HRESULT CServiceModelFactory::CreateServiceAccess(DWORD dwServiceType, const char16_t* pszDeviceID,
                                                  DWORD dwConnectionType, ZuUtils::IProgress* pProgress,
                                                  IServiceModelBase** ppService, bool bSecure, bool bOpen) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceModel::CServiceModelFactory::CreateServiceAccess",
                       u"type = %u, device = %s, connection = %u", static_cast<unsigned>(dwServiceType),
                       pszDeviceID ? pszDeviceID : u"(null)", static_cast<unsigned>(dwConnectionType));
  if (ppService == nullptr) return zuLog.SetResult(E_INVALIDARG);
  IDeviceAccess* pAccess = GetDeviceAccess();
  ZuDeviceManager::IDeviceManager* pManager = nullptr;
  // With an access installed no manager is opened, and pManager stays null and unused.
  if (pAccess == nullptr && FAILED(AccessDeviceManager(&pManager))) return zuLog.SetResult(E_FAIL);
  ZuUtils::CProgressAggregator progress(pProgress, 2);
  ZuDeviceManager::IDevice* pDevice = nullptr;
  HRESULT hr = E_FAIL;
  // A null identifier skips the open and leaves hr at E_FAIL, so it is reported as a device that
  // could not be opened.
  if (pszDeviceID != nullptr) {
    hr = pAccess != nullptr ? pAccess->OpenDevice(pszDeviceID, dwConnectionType, &pDevice, &progress, bOpen)
                            : pManager->OpenDevice(pszDeviceID, dwConnectionType, &pDevice, &progress, bOpen);
  }
  if (hr != S_OK || pDevice == nullptr) return zuLog.SetResult(ZU_E_SERVICE_DEVICE_NOT_OPENED);
  return zuLog.SetResult(CreateForOpenedDevice(dwServiceType, pDevice, progress, ppService, bSecure));
}

// Releases the caller's reference to the service only; the device is not closed here.
HRESULT CServiceModelFactory::DestroyServiceAccess(IServiceModelBase* pService) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CServiceModelFactory::DestroyServiceAccess");
  if (pService == nullptr) return zuLog.SetResult(E_FAIL);
  pService->Dispose();
  return S_OK;
}

}  // namespace ZuDeviceModel
