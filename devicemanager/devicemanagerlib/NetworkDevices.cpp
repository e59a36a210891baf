/*
 * Builds and owns the list of network devices and joins it with the USB devices into one indexed
 * list. Network devices come from three sources: the per-device ini files, the WSD print queues
 * and devices reported by a search; the last two are matched by GUID against those already held.
 * The joined list only borrows its pointers, so it is emptied before the collections that own the
 * devices. Results other than S_OK, including a cancel from the progress object, stop a listing
 * early.
 */
#include "devicemanager/devicemanagerlib/NetworkDevices.h"

#include <memory>
#include <new>

#include "devicemanager/devicemanagerlib/DiscoveredDevice.h"
#include "devicemanager/devicemanagerlib/WSDNetworkDevice.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/OSVersion.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/WideCType.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {

HRESULT CNetworkDevices::GetInstalledDevices(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevices::GetInstalledDevices");
  HRESULT hr = S_OK;
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 2);
    Clear();
    // A false answer from the progress object means cancelled, here as in the NextStep calls
    // below.
    if (!progress.SetMessage(9)) {
      hr = ZU_E_DM_CANCELLED;
    } else {
      std::vector<std::u16string> files;
      ZuUtils::CFileUtils::EnumerateFiles(GetNetworkDevicesFolder(), u"*.ini", files);
      if (!progress.NextStep(0)) hr = ZU_E_DM_CANCELLED;
      // Skipped for an empty folder, so the inner progress is not created with zero steps.
      if (hr == S_OK && !files.empty()) {
        ZuUtils::CProgressAggregator fileProgress(&progress, static_cast<DWORD>(files.size()));
        for (const std::u16string& wsPath : files) {
          CNetworkDevice* pDevice = new CNetworkDevice;
          const HRESULT hrFile = pDevice->InitFromFile(wsPath.c_str(), nullptr, &fileProgress);
          if (hrFile == S_OK) {
            // Until push_back succeeds the device belongs to this function, so it is deleted here
            // if the vector cannot grow. The outer handler then turns the exception into
            // ZU_E_DM_OUTOFMEMORY.
            try {
              m_Devices.push_back(pDevice);
            } catch (...) {
              delete pDevice;
              throw;
            }
          } else {
            delete pDevice;
            // Only lack of memory and a cancel end the loop; any other result drops this one file
            // and goes on.
            if (hrFile == ZU_E_DM_OUTOFMEMORY || hrFile == ZU_E_DM_CANCELLED) {
              hr = hrFile;
              break;
            }
          }
          if (!fileProgress.NextStep(0)) {
            hr = ZU_E_DM_CANCELLED;
            break;
          }
        }
      }
      if (hr == S_OK && !progress.NextStep(0)) hr = ZU_E_DM_CANCELLED;
    }
  } catch (const std::bad_alloc&) {
    hr = ZU_E_DM_OUTOFMEMORY;
  }
  // Runs after a cancel or an error as well, and outside the try block, as the function handles
  // bad_alloc itself. It comes after the files so that their devices are there to be matched.
  if (ZuUtils::IsVistaOrLater()) GetAllWSDInstalledDevices();
  return zuLog.SetResult(hr);
}

// Turns each WSD print queue into a device. If a WSD device with the same GUID is already held,
// that one just gets the queue's instance ID and the new object is dropped.
void CNetworkDevices::GetAllWSDInstalledDevices() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevices::GetAllWSDInstalledDevices");
  try {
    const std::vector<PrinterQueue> queues = EnumPrinterQueues();
    if (queues.empty()) return;
    // Has no parent, so these steps are not shown to the caller.
    ZuUtils::CProgressAggregator progress(nullptr, static_cast<DWORD>(queues.size()));
    for (const PrinterQueue& queue : queues) {
      std::u16string wsInstanceId, wsDriver;
      if (!ReadWSDQueue(queue, wsInstanceId, wsDriver)) continue;
      auto pDevice = std::make_unique<CWSDNetworkDevice>();
      pDevice->SetDriverName(wsDriver.c_str());
      pDevice->SetPrinterName(queue.wsPrinterName.c_str());
      pDevice->SetModelName(ZuUtils::CSxSConfig::GetModelName().c_str());
      pDevice->SetPortName(queue.wsPortName.c_str());
      const HRESULT hr = pDevice->Init(CDevNode(wsInstanceId), &progress);
      if (hr == ZU_E_DM_OUTOFMEMORY || hr == ZU_E_DM_CANCELLED) break;
      if (hr == S_OK) {
        CNetworkDevice* pHeld = nullptr;
        for (CNetworkDevice* p : m_Devices)
          if (p != nullptr && p->IsWsdInstall() && zu::EqualsNoCase(p->GetGUID(), pDevice->GetGUID())) {
            pHeld = p;
            break;
          }
        if (pHeld != nullptr) {
          pHeld->UpdateInstanceID(wsInstanceId);
        } else {
          // Stored first and released second: if push_back throws, the unique_ptr still owns the
          // device and frees it.
          m_Devices.push_back(pDevice.get());
          pDevice.release();
        }
      }
      progress.NextStep(0);
    }
  } catch (const std::bad_alloc&) {
    ZU_LOG(ZuLogging::kLogError, u"Out of memory while listing the WSD queues");
  }
}

HRESULT CNetworkDevices::AddDevice(ZuDiscovery::IDiscoveredDevice* pDevice, CNetworkDevice** ppDevice,
                                   ZuUtils::IProgress* pProgress, bool bRejectUnsupported) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevices::AddDevice");
  if (pDevice == nullptr || pDevice->GetIdentifier() == nullptr || *pDevice->GetIdentifier() == 0)
    return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  // Decides which Init results turn a device away. ZU_E_DM_MODEL_NOT_SUPPORTED counts only with
  // bRejectUnsupported; every other failure always does.
  const auto refused = [bRejectUnsupported](HRESULT hr) {
    return FAILED(hr) && (hr != ZU_E_DM_MODEL_NOT_SUPPORTED || bRejectUnsupported);
  };
  try {
    CNetworkDevice* pHeld = nullptr;
    if (FindDevice(pDevice->GetIdentifier(), &pHeld) == S_OK) {
      // Refreshes the held object in place, so pointers handed out earlier stay valid. On a
      // refusal it remains in the list and ppDevice is not written.
      const HRESULT hr = pHeld->Init(pDevice, pProgress);
      if (refused(hr)) {
        ZU_LOG(ZuLogging::kLogError, u"CNetworkDevice::Init failed, err=%d", static_cast<int>(hr));
        return zuLog.SetResult(hr);
      }
      if (ppDevice != nullptr) *ppDevice = pHeld;
      // An unsupported model that is tolerated gives S_OK here, while a new device passes its Init
      // result on below.
      return S_OK;
    }
    CNetworkDevice* pNew = new CNetworkDevice;
    const HRESULT hr = pNew->Init(pDevice, pProgress);
    if (refused(hr)) {
      delete pNew;
      return zuLog.SetResult(hr);
    }
    try {
      m_Devices.push_back(pNew);
    } catch (...) {
      delete pNew;
      throw;
    }
    if (ppDevice != nullptr) *ppDevice = pNew;
    return zuLog.SetResult(hr);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

// On failure ppDevice is left untouched, so callers have to test the result before using it.
HRESULT CNetworkDevices::FindDevice(const WCHAR* pszGUID, CNetworkDevice** ppDevice) {
  if (pszGUID == nullptr || *pszGUID == 0 || ppDevice == nullptr) return ZU_E_DM_INVALID_ARG;
  for (CNetworkDevice* pDevice : m_Devices) {
    if (pDevice != nullptr && zu::EqualsNoCase(pDevice->GetGUID(), pszGUID)) {
      *ppDevice = pDevice;
      return S_OK;
    }
  }
  return ZU_E_DM_NOT_FOUND;
}

CAllDevices::~CAllDevices() {
  // The joined list goes first because its pointers belong to the two collections cleared next.
  m_Devices.clear();
  m_NetworkDevices.Clear();
  m_USBDevices.Clear();
}

IDevice* CAllDevices::GetDevice(DWORD dwIndex) {
  return dwIndex < m_Devices.size() ? m_Devices[dwIndex] : nullptr;
}

HRESULT CAllDevices::GetInstalledDevices(ZuUtils::IProgress* pProgress) {
  return GetInstalledDevices(kKindsAll, pProgress);
}

void CAllDevices::Clear() {
  m_Devices.clear();
  m_USBDevices.Clear();
  m_NetworkDevices.Clear();
}

HRESULT CAllDevices::GetInstalledDevices(DWORD dwKinds, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CAllDevices::GetInstalledDevices", u"%u", dwKinds);
  Clear();
  // Checked after Clear, so a call with invalid kinds still empties the list. kKindsReserved alone
  // passes and ends with S_OK and no devices.
  if ((dwKinds & kKindsAll) == 0) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  HRESULT hr = S_OK;
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 2);
    // This order fixes the index order of the joined list, and DetachDevice relies on the same
    // one.
    CDevices* collections[] = {&m_USBDevices, &m_NetworkDevices};
    const DWORD kinds[] = {kKindsUSB, kKindsNetwork};
    for (size_t i = 0; i < 2 && hr == S_OK; ++i) {
      if ((dwKinds & kinds[i]) != 0) {
        CDevices* pCollection = collections[i];
        hr = pCollection->GetInstalledDevices(&progress);
        if (hr != S_OK) break;
        // Space is reserved up front, so the push_back calls in the next line need no further
        // allocation.
        m_Devices.reserve(m_Devices.size() + pCollection->GetCount());
        for (DWORD n = 0; n < pCollection->GetCount(); ++n) m_Devices.push_back(pCollection->GetDevice(n));
      }
      // Counted for a kind that was not selected too, so the progress reaches its end either way.
      if (!progress.NextStep(0)) hr = ZU_E_DM_CANCELLED;
    }
  } catch (const std::bad_alloc&) {
    Clear();
    hr = ZU_E_DM_OUTOFMEMORY;
  }
  return zuLog.SetResult(hr);
}

// Maps the joined index back to a collection. With 3 USB and 2 network devices, index 4 is not
// below 3, so dwBefore becomes 3; 4 is below 5, and network entry 4 - 3 = 1 is detached. The
// caller takes ownership through ppDevice; with a null ppDevice the device is deleted.
HRESULT CAllDevices::DetachDevice(DWORD dwIndex, IDevice** ppDevice) {
  if (dwIndex >= m_Devices.size()) return ZU_E_DM_INVALID_ARG;
  CDevices* collections[] = {&m_USBDevices, &m_NetworkDevices};
  DWORD dwBefore = 0;
  for (CDevices* pCollection : collections) {
    const DWORD dwCount = pCollection->GetCount();
    if (dwIndex < dwBefore + dwCount) {
      IDevice* pDevice = nullptr;
      const HRESULT hr = pCollection->DetachDevice(dwIndex - dwBefore, &pDevice);
      if (FAILED(hr)) return hr;
      if (ppDevice != nullptr)
        *ppDevice = pDevice;
      else
        delete dynamic_cast<CDevice*>(pDevice);
      // Erased only after the collection has let go of the device, so a failed detach leaves both
      // lists in step.
      m_Devices.erase(m_Devices.begin() + dwIndex);
      return S_OK;
    }
    dwBefore += dwCount;
  }
  return ZU_E_DM_INVALID_ARG;
}

}  // namespace ZuDeviceManager
