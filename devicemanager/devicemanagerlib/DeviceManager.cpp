/*
 * Opens devices, lists them and takes them back, with ownership tracked in sets of raw pointers.
 * An open call builds its device or collection locally, enters it in a set and only then hands the
 * pointer to the caller; the closing calls delete nothing that is not in the matching set. Opening
 * by friendly name goes through a temporary list of installed devices, opening by identifier
 * initializes a device directly. The managers themselves are tracked the same way in OpenManagers,
 * and both opening and closing one need the library to be initialized.
 */
#include "devicemanager/devicemanagerlib/DeviceManager.h"

#include <functional>
#include <memory>
#include <new>

#include "devicemanager/devicemanagerlib/DevNodeCache.h"
#include "devicemanager/devicemanagerlib/NetworkDevices.h"
#include "devicemanager/devicemanagerlib/WSDNetworkDevice.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "platform/base/WideCType.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

// The managers that OpenDeviceManager created and nobody closed yet; the library owns them.
std::set<IDeviceManager*>& OpenManagers() {
  // The set itself is never deleted, so it stays usable during static destruction at exit.
  static std::set<IDeviceManager*>* const s_pManagers = new std::set<IDeviceManager*>;
  return *s_pManagers;
}

// Deletes through the implementation class CDevice. The cast gives null for an object of another
// class, and deleting null does nothing.
void DestroyDevice(IDevice* pDevice) {
  delete dynamic_cast<CDevice*>(pDevice);
}

void DestroyCollection(IDevices* pDevices) {
  delete dynamic_cast<CDevices*>(pDevices);
}

bool IsEmpty(const WCHAR* psz) {
  return psz == nullptr || *psz == 0;
}

}  // namespace

CDeviceManager::~CDeviceManager() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDeviceManager::~CDeviceManager");
  for (IDevices* pDevices : m_DeviceCollections) DestroyCollection(pDevices);
  m_DeviceCollections.clear();
  for (IDevices* pDevices : m_DeviceCollections_Unfiltered) DestroyCollection(pDevices);
  m_DeviceCollections_Unfiltered.clear();
  // Devices left here were opened but not passed to CloseDevice; pointers that callers still hold
  // to them become invalid.
  if (!m_DeviceObjects.empty()) {
    ZU_LOG(ZuLogging::kLogError, u"m_DeviceObjects not empty.");
    for (IDevice* pDevice : m_DeviceObjects) DestroyDevice(pDevice);
    m_DeviceObjects.clear();
  }
}

// Takes ownership of pDevice whatever the result: if the set cannot grow, the device is destroyed
// here, so callers release their smart pointer first and must not touch the device after a
// failure. ppDevice is written only on success.
HRESULT CDeviceManager::Record(IDevice* pDevice, IDevice** ppDevice) {
  try {
    m_DeviceObjects.insert(pDevice);
  } catch (const std::bad_alloc&) {
    DestroyDevice(pDevice);
    return ZU_E_DM_OUTOFMEMORY;
  }
  *ppDevice = pDevice;
  return S_OK;
}

HRESULT CDeviceManager::GetInstalledDevices(DWORD dwKinds, IDevices** ppDevices, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CDeviceManager::GetInstalledDevices", u"%u", dwKinds);
  // One known kind is enough; a mask that has no bit in common with kKindsAll is refused.
  if ((dwKinds & kKindsAll) == 0 || ppDevices == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    auto pDevices = std::make_unique<CAllDevices>();
    const HRESULT hr = pDevices->GetInstalledDevices(dwKinds, pProgress);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    // Inserted while the unique_ptr still owns the collection, so a bad_alloc from the set frees
    // it instead of leaking it.
    m_DeviceCollections.insert(pDevices.get());
    *ppDevices = pDevices.release();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

HRESULT CDeviceManager::DestroyDevices(IDevices* pDevices) {
  // The pointer is looked up before it is used, so a null, foreign or already destroyed collection
  // gets ZU_E_DM_INVALID_ARG and is not dereferenced.
  if (m_DeviceCollections.erase(pDevices) == 0) return ZU_E_DM_INVALID_ARG;
  DestroyCollection(pDevices);
  return S_OK;
}

// Works on the unfiltered set alone: a collection from GetInstalledDevices is refused here and has
// to go to DestroyDevices.
HRESULT CDeviceManager::DestroyDevices_Unfiltered(IDevices* pDevices) {
  if (m_DeviceCollections_Unfiltered.erase(pDevices) == 0) return ZU_E_DM_INVALID_ARG;
  DestroyCollection(pDevices);
  return S_OK;
}

HRESULT CDeviceManager::OpenFirstDevice(DWORD dwKinds, ZuUtils::IProgress* pProgress,
                                        const std::function<bool(IDevice*)>& matches, IDevice** ppDevice) {
  // The list is temporary and goes away on return, so the chosen device has to be detached from it
  // before it can be handed out.
  CAllDevices devices;
  HRESULT hr = devices.GetInstalledDevices(dwKinds, pProgress);
  if (FAILED(hr)) return hr;
  for (DWORD i = 0; i < devices.GetCount(); ++i) {
    if (!matches(devices.GetDevice(i))) continue;
    IDevice* pDevice = nullptr;
    hr = devices.DetachDevice(i, &pDevice);
    // Only the first match is tried; if detaching it fails, that result is returned and no later
    // device is considered.
    return hr == S_OK ? Record(pDevice, ppDevice) : hr;
  }
  return ZU_E_DM_NOT_FOUND;
}

HRESULT CDeviceManager::OpenDevice(const WCHAR* pszIdentifier, DWORD dwConnectionType, IDevice** ppDevice,
                                   ZuUtils::IProgress* pProgress, bool bOnlineOnly) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CDeviceManager::OpenDevice", u"%s %u",
                       pszIdentifier ? pszIdentifier : u"", dwConnectionType);
  if (IsEmpty(pszIdentifier) || ppDevice == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 1);
    // A false answer from SetMessage means that the user of the progress object cancelled, so
    // nothing is opened.
    if (!progress.SetMessage(3)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    // This special identifier stands for the first installed device that has a REST, fax or scan
    // function. Here dwConnectionType serves as the mask of kinds to list, and the branch comes
    // before the connection type is checked below.
    if (zu::EqualsNoCase(pszIdentifier, u"MYDUT"))
      return zuLog.SetResult(OpenFirstDevice(
          dwConnectionType, &progress,
          [](IDevice* p) { return p->HasAnyFunction({kFunctionRest, kFunctionFax, kFunctionScan}); }, ppDevice));
    std::unique_ptr<CDevice> pDevice;
    if (dwConnectionType == kConnectionUSB)
      pDevice = std::make_unique<CUSBDevice>();
    else if (dwConnectionType == kConnectionNetwork)
      pDevice = std::make_unique<CNetworkDevice>();
    else if (dwConnectionType == kConnectionTestStub)
      return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
    else
      return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
    HRESULT hr = pDevice->Init(pszIdentifier, &progress, bOnlineOnly);
    // Only a network device that was not found gets a second try, as a WSD device; any other
    // failure is returned as it is. The second try runs without progress, so it cannot be
    // cancelled through pProgress.
    if (hr == ZU_E_DM_NOT_FOUND && dwConnectionType == kConnectionNetwork) {
      pDevice = std::make_unique<CWSDNetworkDevice>();
      hr = pDevice->Init(pszIdentifier, nullptr, bOnlineOnly);
    }
    if (FAILED(hr)) return zuLog.SetResult(hr);
    // Releasing before the call is right because Record destroys the device itself when it cannot
    // store it.
    return zuLog.SetResult(Record(dynamic_cast<IDevice*>(pDevice.release()), ppDevice));
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

HRESULT CDeviceManager::OpenDevice(const WCHAR* pszFriendlyName, DWORD dwFunctionType, IDevice** ppDevice,
                                   ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CDeviceManager::OpenDevice", u"%s %u",
                       pszFriendlyName ? pszFriendlyName : u"", dwFunctionType);
  if (IsEmpty(pszFriendlyName) || ppDevice == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 1);
    if (!progress.SetMessage(3)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    // A device matches when it has a function of the requested type and that function bears the
    // name, ignoring case. The same name on a function of another type does not count.
    const auto named = [&](IDevice* p) {
      IDeviceFunction* pFunction = nullptr;
      return p->GetFunction(dwFunctionType, &pFunction) == S_OK && pFunction != nullptr &&
             zu::EqualsNoCase(pFunction->GetFriendlyName(), pszFriendlyName);
    };
    return zuLog.SetResult(OpenFirstDevice(kKindsAll, &progress, named, ppDevice));
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

HRESULT CDeviceManager::CloseDevice(IDevice* pDevice) {
  if (m_DeviceObjects.erase(pDevice) == 0) return ZU_E_DM_INVALID_ARG;
  DestroyDevice(pDevice);
  return S_OK;
}

// Builds the device from the caller's data without searching the installed devices. Only the
// address is checked here; model name and serial number go to InitFromIP as given, null included.
HRESULT CDeviceManager::InitNetworkDeviceManually(const WCHAR* pszIPAddress, const WCHAR* pszModelName,
                                                  const WCHAR* pszSerialNumber, IDevice** ppDevice) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDeviceManager::InitNetworkDeviceManually");
  if (IsEmpty(pszIPAddress) || ppDevice == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    auto pDevice = std::make_unique<CNetworkDevice>();
    const HRESULT hr = pDevice->InitFromIP(pszIPAddress, pszModelName, pszSerialNumber);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    return zuLog.SetResult(Record(static_cast<INetworkDevice*>(pDevice.release()), ppDevice));
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  } catch (...) {
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
}

HRESULT CDeviceManager::GetDeviceModelName(const WCHAR* pszFriendlyName, DWORD dwFunctionType,
                                           std::u16string& wsModelName) {
  IDevice* pDevice = nullptr;
  const HRESULT hr = OpenDevice(pszFriendlyName, dwFunctionType, &pDevice, nullptr);
  if (FAILED(hr)) return hr;
  // Copied into the caller's string before CloseDevice destroys the device that owns the original.
  wsModelName = pDevice->GetModelName();
  return CloseDevice(pDevice);
}

HRESULT CDeviceManager::RefreshDeviceNodes(ZuUtils::IProgress* pProgress) {
  CDevNodeCache* pCache = GetDevNodeCache();
  // There is no cache while the library is not initialized.
  if (pCache == nullptr) return ZU_E_DM_NOT_INITIALIZED;
  pCache->RefreshMap(0, pProgress, true);
  return S_OK;
}

HRESULT CDeviceManager::GetFriendlyNameFromSerialNumber(std::u16string wsSerialNumber, DWORD dwConnectionType,
                                                        DWORD dwFunctionType, std::u16string& wsFriendlyName) {
  IDevice* pDevice = nullptr;
  // The serial number is passed as the identifier; the fifth argument selects the overload that
  // takes a connection type rather than a function type.
  const HRESULT hr = OpenDevice(wsSerialNumber.c_str(), dwConnectionType, &pDevice, nullptr, false);
  if (FAILED(hr)) return hr;
  IDeviceFunction* pFunction = nullptr;
  // A device without the function leaves wsFriendlyName unchanged, and the call still returns the
  // result of CloseDevice.
  if (pDevice->GetFunction(dwFunctionType, &pFunction) == S_OK && pFunction != nullptr)
    wsFriendlyName = pFunction->GetFriendlyName();
  return CloseDevice(pDevice);
}

HRESULT OpenDeviceManager(IDeviceManager** ppManager) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::OpenDeviceManager");
  if (!IsDeviceManagerLibInitialized()) return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  if (ppManager == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    auto pManager = std::make_unique<CDeviceManager>();
    // Registered before the unique_ptr lets go, so a failed insert destroys the manager and leaves
    // ppManager unwritten.
    OpenManagers().insert(pManager.get());
    *ppManager = pManager.release();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  } catch (...) {
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
}

HRESULT CloseDeviceManager(IDeviceManager* pManager) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CloseDeviceManager");
  if (!IsDeviceManagerLibInitialized()) return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  // Only a manager still in the set is deleted, so closing the same one twice gives
  // ZU_E_DM_INVALID_ARG the second time.
  if (OpenManagers().erase(pManager) == 0) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  delete pManager;
  return S_OK;
}

void DestroyOpenDeviceManagers() {
  std::set<IDeviceManager*> managers;
  // Empties the shared set first, so the loop walks a private copy and a manager being destroyed
  // is no longer listed as open.
  managers.swap(OpenManagers());
  for (IDeviceManager* pManager : managers) delete pManager;
}

}  // namespace ZuDeviceManager
